// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/UiTranslation.h"

#include "ui/kit/Tr.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QWidgetAction>

namespace {

constexpr const char* kTagString = "TagString";
constexpr const char* kAutoTranslate = "AutoTranslate";
constexpr const char* kNoTranslate = "NoTranslate";

bool ShowsRichText(const QLabel* aLabel)
{
    switch (aLabel->textFormat()) {
    case Qt::RichText: return true;
    case Qt::AutoText: return Qt::mightBeRichText(aLabel->text());
    default: return false;
    }
}

bool ShowsPicture(const QLabel* aLabel)
{
    return !aLabel->pixmap().isNull() || aLabel->movie() != nullptr || !aLabel->picture().isNull();
}

void ApplyAutoTranslation(QWidget* aWidget)
{
    if (auto* label = qobject_cast<QLabel*>(aWidget)) {
        if (!ShowsPicture(label)) {
            const QString text = Tr(label->text());
            if (text != label->text())
                label->setText(text);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(aWidget)) {
        const QString text = Tr(button->text());
        if (text != button->text())
            button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(aWidget)) {
        const QString text = Tr(group->title());
        if (text != group->title())
            group->setTitle(text);
    }
    const QString tip = Tr(aWidget->toolTip());
    if (tip != aWidget->toolTip())
        aWidget->setToolTip(tip);
}

void ReapplyTree(QWidget* aWidget)
{
    if (IsAutoTranslate(aWidget))
        ApplyAutoTranslation(aWidget);
    for (QObject* child : aWidget->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            ReapplyTree(w);
}

} // namespace

void TranslateTextTree(QWidget* aWidget)
{
    if (aWidget == nullptr)
        return;
    if (auto* label = qobject_cast<QLabel*>(aWidget)) {
        if (ShowsPicture(label) || label->property(kNoTranslate).toBool())
            return;
        if (ShowsRichText(label)) {
            // Back to plain text. Automatic format, so that a screen can add its ranges again with
            // setText(html); plain format only if the translation itself would pass for markup.
            const QString text = Tr(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
            label->setTextFormat(Qt::mightBeRichText(text) ? Qt::PlainText : Qt::AutoText);
            label->setText(text);
        } else {
            label->setText(Tr(label->text()));
        }
        return;
    }
    for (QObject* child : aWidget->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            TranslateTextTree(w);
}

void TranslateMenuItems(QMenu* aMenu)
{
    if (aMenu == nullptr)
        return;
    for (QAction* item : aMenu->actions()) {
        if (item == nullptr || item->isSeparator() || qobject_cast<QWidgetAction*>(item) != nullptr)
            continue;
        QString tag = item->property(kTagString).toString();
        if (tag.isEmpty()) {
            tag = item->text();
            item->setProperty(kTagString, tag);
        }
        item->setText(Tr(tag));
        if (QMenu* sub = item->menu())
            TranslateMenuItems(sub);
    }
}

void TranslateMenuItems(QAction* aItem)
{
    if (aItem != nullptr)
        TranslateMenuItems(aItem->menu());
}

void SetAutoTranslate(QWidget* aWidget, bool aOn)
{
    if (aWidget == nullptr)
        return;
    aWidget->setProperty(kAutoTranslate, aOn);
    if (aOn)
        ApplyAutoTranslation(aWidget);
}

bool IsAutoTranslate(const QWidget* aWidget)
{
    return aWidget != nullptr && aWidget->property(kAutoTranslate).toBool();
}

void SetNoTranslate(QWidget* aWidget, bool aOn)
{
    if (aWidget != nullptr)
        aWidget->setProperty(kNoTranslate, aOn);
}

void ReapplyAllWindows()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        ReapplyTree(window);
}

bool LoadQtTranslation(const std::string& aCode)
{
    // One translator for the whole run, owned by the application object and installed while a
    // language other than English is in use. It is swapped only when the language changes: every
    // swap makes Qt re-translate its open widgets, and a dialog then drops the captions the program
    // gave it (the folder picker's buttons).
    static QPointer<QTranslator> translator;
    static std::string loaded; // the language whose file the translator holds; "" for none
    static bool installed = false;
    auto* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    const std::string wanted = aCode == "en" ? std::string() : aCode;
    if (translator && wanted == loaded)
        return installed;
    if (!translator) { // the first call, or the first under a new application object
        translator = new QTranslator(app);
        installed = false;
    }
    if (installed)
        QCoreApplication::removeTranslator(translator);
    installed = false;
    loaded = wanted;
    if (!wanted.empty() &&
        translator->load(QLocale(QString::fromStdString(wanted)), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installed = QCoreApplication::installTranslator(translator);
    // Qt posts the re-translation to the open windows, and a window passes it on to its children
    // when it arrives: delivered now, it cannot reach a dialog opened before the next turn of the
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return installed;
}

void InstallUiTranslation()
{
    LanguageController().SetRetranslateHook([] {
        LoadQtTranslation(LanguageController().CurrentLanguage());
        ReapplyAllWindows();
    });
    LoadQtTranslation(LanguageController().CurrentLanguage());
}

namespace {

// Qt's texts follow the language in every program that shows the interface, also in one without
// the main window (the screenshot tool, a screen's test): the hook is in place from the start of
// the application object.
void InstallUiTranslationAtStart() { InstallUiTranslation(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallUiTranslationAtStart)
