// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own message box, in the program's dark look: a kind picture, an optional heading,
// the message, an optional check box, an optional "View log" link and the caller's buttons. It is
// shown modally over the main window, which dims itself meanwhile (TFadeRequestMessage true before,
// false after, always paired), and returns the number of the pressed button: 1 for the first
// caption, 8 when the box is closed with its "X" or with Escape.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QHBoxLayout;
class QScrollArea;
class QWidget;

// The work area (the screen less the panels) of the screen that aWidget's parent window is on,
// else aWidget's own, else the primary screen's; empty without a screen.
QRect DialogWorkArea(const QWidget* aWidget);
// Keeps the top-level aDialog inside that work area: it may grow no larger than the area, is made
// smaller where it is larger, and, once shown, is moved so that all of it is on the screen.
void FitIntoWorkArea(QWidget* aDialog);

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TAppDialogCheckState { dcsHidden = 0, dcsChecked = 1, dcsUnchecked = 2 };

inline constexpr int kDialogClosedResult = 8;

class TAppDialog : public QDialog {
    Q_OBJECT
public:
    // All texts are English and translated by the dialog. aDefBtn that matches no button: no default.
    static int ShowDialogEx(TMsgDlgType aDlgType, const std::string& aHeader, const std::string& aText,
                            const std::vector<std::string>& aButtons, int aDefBtn, const std::string& aCheckText,
                            TAppDialogCheckState& aCheckState, bool aViewLog);
    // The same without heading and check box.
    static int ShowMsgDialog(TMsgDlgType aDlgType, const std::string& aText, const std::vector<std::string>& aButtons,
                             int aDefBtn, bool aViewLog);

    // Fills aTarget with the program's picture of that name (looked up regardless of case). On any
    // failure the failure is logged and aTarget keeps what it showed. Returns whether it loaded.
    static bool LoadBitmapFromResource(QLabel* aTarget, const std::string& aName, int aSize);
    // The picture name of a kind ("Warning", "Error", "Info", "Confirm"), or empty for none.
    static std::string KindResourceName(TMsgDlgType aDlgType);

    // Parts, for tests.
    QLabel* imgSign() const { return FimgSign; }
    QLabel* txtHeader() const { return FtxtHeader; }
    QLabel* txtBody() const { return FtxtBody; }
    QLabel* txtViewLog() const { return FtxtViewLog; }
    QWidget* ltCheckbox() const { return FltCheckbox; }
    QCheckBox* chkCheckBox() const { return FchkCheckBox; }
    QPushButton* btnClose() const { return FbtnClose; }
    // The caller's buttons, left to right.
    std::vector<QPushButton*> Buttons() const;
    QPushButton* DefaultButton() const { return FDefBtn; }

protected:
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void reject() override;

private:
    explicit TAppDialog(QWidget* aParent);
    void FormShow();
    void LayOutButtonBand(int aWidth, int aLinkWidth, int aButtonsWidth);
    void PlaceOverMainWindow(const QRect& aArea);
    void btnCloseClick();
    void ButtonMouseDown();
    void txtViewLogClick();
    void AddButton(const QString& aCaption, int aResult, bool aDefault);

    QWidget* FrectHeader = nullptr;
    QLabel* FimgPopupHeader = nullptr;
    QPushButton* FbtnClose = nullptr;
    QWidget* FrectBody = nullptr;
    QWidget* FltIcon = nullptr;
    QLabel* FimgSign = nullptr;
    QScrollArea* FltMessage = nullptr;
    QWidget* FltTexts = nullptr; // the heading and the message, inside FltMessage
    QLabel* FtxtHeader = nullptr;
    QLabel* FtxtBody = nullptr;
    QWidget* FltCheckbox = nullptr;
    QCheckBox* FchkCheckBox = nullptr;
    QWidget* FrectButtons = nullptr;
    QLabel* FtxtViewLog = nullptr;
    QWidget* FltButtons = nullptr;
    QHBoxLayout* FButtonsLayout = nullptr;
    QWidget* FOutline = nullptr;

    std::string FHeader;
    std::string FBody;
    QPointer<QPushButton> FDefBtn;
};

// Shows that a desktop hand-off failed: a translated heading and aText, why (in the interface
// language: see HandOffFailureText of ShellFeedback.h).
void ShowHandOffFailure(const std::string& aText);
