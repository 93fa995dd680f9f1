// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/WelcomeFrame.h"

#include "engine/app/AppSettings.h"
#include "engine/app/WindowRules.h"
#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"
#include "platform/StringUtil.h"
#include "ui/app/WindowWidgets.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiTranslation.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>
#include <cmath>

namespace {

const char* const kSentence =
    "To maximize the lifespan of your disks and to maintain their maximum performance, we strongly "
    "recommend that you optimize and defragment them regularly. Please click here to do it right now.";
const char* const kLinkWords = "click here";
// Where nothing can be started the sentence asks for no click.
const char* const kSentenceWithoutLink =
    "To maximize the lifespan of your disks and to maintain their maximum performance, we strongly "
    "recommend that you optimize and defragment them regularly.";
#ifdef _WIN32
const char* const kInfo = "Find and remove large files on your Windows PC!";
#else
const char* const kInfo = "Find and remove large files on your Linux PC!";
#endif
const char* const kFooter = "Copyright © %d Quarvel developers. Free software under the GNU GPL.";

// Flags read de, en, es, fr, ru from left to right at the right end of the top row.
const char* const kFlagCodes[] = {"de", "en", "es", "fr", "ru"};
constexpr int kFlagBox = 22;
constexpr int kFlagGap = 10;
// The greeting block of the design: greeting, info text, gap, button.
constexpr int kGreetingHeight = 121;
constexpr int kInfoHeight = 50;
constexpr int kButtonGap = 12;
constexpr int kBlockTopMin = 30;
// Narrower than this, the greeting column drops the illustration rather than squeeze the button.
constexpr int kMinColumnWidth = 240;
// The scroll bar keeps clear of the window's 5-pixel resize edge.
constexpr int kScrollBarWidth = 10;
constexpr int kScrollBarEdgeGap = 5;

QFont PixelFont(const QStringList& aFamilies, double aPixels, bool aBold = false)
{
    QFont f;
    f.setFamilies(aFamilies);
    if (aPixels == std::floor(aPixels))
        f.setPixelSize(static_cast<int>(aPixels));
    else
        f.setPointSizeF(aPixels * 72.0 / 96.0);
    f.setBold(aBold);
    return f;
}

const QStringList kArial{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
const QStringList kTahoma{QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma")};

// Its colour comes from the style sheet, by its object name.
QLabel* MakeText(QWidget* aParent, const char* aName, const QFont& aFont)
{
    auto* l = new QLabel(aParent);
    l->setObjectName(QString::fromLatin1(aName));
    l->setFont(aFont);
    l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return l;
}

// A flag: the 22 x 14 picture centred in a 22 x 22 box, with the hand cursor.
class TFlag : public TSvgPicture {
public:
    TFlag(const QString& aCode, QWidget* aParent, std::function<void(QObject*)> aOnClick)
        : TSvgPicture(QStringLiteral(":/flags/%1.svg").arg(aCode), aParent, TMode::Stretch),
          FOnClick(std::move(aOnClick))
    {
        setObjectName(aCode);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kFlagBox, kFlagBox);
        SetPictureSize({22, 14});
    }

protected:
    void mouseReleaseEvent(QMouseEvent* aEvent) override
    {
        if (aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint()) && FOnClick)
            FOnClick(this);
    }
    void mousePressEvent(QMouseEvent* aEvent) override { aEvent->accept(); }

private:
    std::function<void(QObject*)> FOnClick;
};

} // namespace

std::string FindDiskUtility()
{
    for (const char* name : {"gnome-disks", "partitionmanager", "kdepartitionmanager"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path.toStdString();
    }
    return {};
}

TfrWelcomeFrame::TfrWelcomeFrame(QWidget* aParent) : TScreen(aParent)
{
    setObjectName(QStringLiteral("frWelcome"));
    setAttribute(Qt::WA_StyledBackground, true); // the background colour is the style sheet's

    FimgBackground = new TSvgPicture(QStringLiteral(":/images/welcome.svg"), this);
    FimgBackground->setObjectName(QStringLiteral("imgBackground"));
    FimgBackground->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    FltLang = new QWidget(this);
    FltLang->setObjectName(QStringLiteral("ltLang"));
    for (const char* code : kFlagCodes) {
        auto* f = new TFlag(QString::fromLatin1(code), FltLang, [this](QObject* s) { ChangeLanguage(s); });
        FFlags.push_back(f);
    }

    FtxtWelcome = MakeText(this, "txtWelcome", PixelFont(kArial, 64));
    FtxtWelcome->setAlignment(Qt::AlignCenter);
    FtxtInfo = MakeText(this, "txtInfo", PixelFont(kArial, 18));
    FtxtInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FtxtInfo->setWordWrap(true);

    FbtnContinue = new TGradientButton(this);
    FbtnContinue->setObjectName(QStringLiteral("btnContinue"));
    FbtnContinue->setFixedSize(193, 42);
    FtxtContinue = FbtnContinue->Caption();
    FtxtContinue->setObjectName(QStringLiteral("txtContinue"));
    FtxtContinue->setFont(PixelFont(kTahoma, 22));
    auto* shadow = new QGraphicsDropShadowEffect(FbtnContinue);
    // Distance 3 at 45 degrees, softness 0.2, black at 60 %.
    shadow->setOffset(3 * std::cos(M_PI / 4), 3 * std::sin(M_PI / 4));
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 153));
    FbtnContinue->setGraphicsEffect(shadow);
    connect(FbtnContinue, &TGradientButton::clicked, this, &TfrWelcomeFrame::btnContinueClick);

    FtxtFooter = MakeText(this, "txtFooter", PixelFont(kArial, 12));
    FtxtFooter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // It shows its key with the year filled in: UpdateTranslation sets it, the label pass must not.
    SetNoTranslate(FtxtFooter, true);
    FtxtFooter->setWordWrap(true);

    FlBottom = new QWidget(this);
    FlBottom->setObjectName(QStringLiteral("lBottom"));
    FlBottom->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FlBottom->setAttribute(Qt::WA_StyledBackground, true);

    FtxtWeRecommend = new TLinkText(this);
    FtxtWeRecommend->setObjectName(QStringLiteral("txtWeRecommend"));
    FtxtWeRecommend->setFont(PixelFont(kArial, 13.5));
    FtxtWeRecommend->OnLinkClick = [this] { txtWeRecommendClick(); };

    FsbWelcome = new QScrollBar(Qt::Vertical, this);
    FsbWelcome->setObjectName(QStringLiteral("sbWelcome"));
    FsbWelcome->hide();
    connect(FsbWelcome, &QScrollBar::valueChanged, this, &TfrWelcomeFrame::FrameResized);

    resize(790, 488);
    UpdateTranslation();
}

QWidget* TfrWelcomeFrame::Flag(const QString& aCode) const
{
    for (QWidget* f : FFlags)
        if (f->objectName() == aCode)
            return f;
    return nullptr;
}

void TfrWelcomeFrame::UpdateTranslation()
{
    TranslateTextTree(this);
    // The screen's own texts are set from their English keys, so they never depend on what the
    // labels showed before; the sentence loses its link range here and gets it again below.
    FtxtWelcome->setText(Tr("Welcome!"));
    FtxtInfo->setText(Tr(kInfo));
    FtxtContinue->setText(Tr("Continue"));

    // Without a disk utility on this desktop a click would start nothing: the sentence then asks
    // for none. With one, its link words start it, by mouse or keyboard.
    const bool canStart = !FindDiskUtility().empty();
    const QString sentence = canStart ? Tr(kSentence) : Tr(kSentenceWithoutLink);
    FtxtWeRecommend->SetText(sentence);
    const QString link = canStart ? Tr(kLinkWords) : QString();
    // A translation without its link words shows the sentence without a link.
    FRangeStart = link.isEmpty() ? -1 : static_cast<int>(sentence.indexOf(link));
    FRangeLength = FRangeStart >= 0 ? static_cast<int>(link.size()) : 0;
    FtxtWeRecommend->SetLinkRange(FRangeStart, FRangeLength, FAttrColor);

    // Each flag names its language in that language (the names come from the language files).
    for (QWidget* f : FFlags) {
        f->setToolTip({});
        for (const auto& [code, name] : LanguageController().SupportedLanguages())
            if (f->objectName().toStdString() == code && !name.empty()) {
                f->setToolTip(QString::fromStdString(name));
                break;
            }
    }

    QString footer = Tr(kFooter);
    footer.replace(QStringLiteral("%d"), QString::number(QDate::currentDate().year()));
    FtxtFooter->setText(footer);
    FrameResized();
}

void TfrWelcomeFrame::btnContinueClick()
{
    if (OnButtonClick)
        OnButtonClick(FbtnContinue);
}

void TfrWelcomeFrame::ChangeLanguage(QObject* aSender)
{
    auto* control = qobject_cast<QWidget*>(aSender);
    if (!control)
        return;
    // Selecting re-translates the open windows and announces the change; the main window then
    // shows this screen again and calls UpdateTranslation. A language file that cannot be read
    // changes nothing: the user is told why, and the language in use stays (and is not saved).
    try {
        LanguageController().SetCurrentLanguage(control->objectName().toStdString());
    } catch (const std::exception& e) {
        AppLog().WriteLogException("Failed to change the language", e);
        TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
        TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The language could not be changed", e.what(), {"OK"}, 1, "",
                                 state, false);
        return;
    }
    AppSettings().SaveSettings();
}

void TfrWelcomeFrame::txtWeRecommendClick()
{
    // The sentence calls this only for its link words: clicked, or taken with Enter or Space.
    const std::string program = FindDiskUtility();
    if (program.empty())
        return; // no disk utility on this desktop: the words start nothing
    if (!QProcess::startDetached(QString::fromStdString(program), {}))
        ShowHandOffFailure(FillPlaceholders(Translate("%s could not be started."), {program}));
}

void TfrWelcomeFrame::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    FrameResized();
}

void TfrWelcomeFrame::wheelEvent(QWheelEvent* aEvent)
{
    if (FsbWelcome->isVisible())
        QCoreApplication::sendEvent(FsbWelcome, aEvent);
    else
        QWidget::wheelEvent(aEvent);
}

// Below the design size the parts never lie over each other: the greeting block closes up, the
// illustration gives way to the column, and what still does not fit scrolls.
void TfrWelcomeFrame::FrameResized()
{
    const int w = width();
    const int h = height();
    int needed = LayOut(w, 0);
    const bool scroll = needed > h;
    if (scroll) {
        const int columnW = std::max(0, w - kScrollBarWidth - 2 * kScrollBarEdgeGap);
        needed = LayOut(columnW, 0); // wrapped texts grow a little in the narrower column
        const QSignalBlocker block(FsbWelcome);
        FsbWelcome->setRange(0, needed - h);
        FsbWelcome->setPageStep(h);
        FsbWelcome->setSingleStep(20);
        FsbWelcome->setGeometry(w - kScrollBarWidth - kScrollBarEdgeGap, 0, kScrollBarWidth, h);
        LayOut(columnW, FsbWelcome->value());
        FsbWelcome->raise();
    } else {
        const QSignalBlocker block(FsbWelcome);
        FsbWelcome->setValue(0);
    }
    FsbWelcome->setVisible(scroll);
}

int TfrWelcomeFrame::LayOut(int aWidth, int aOffset)
{
    const int w = aWidth;

    // The footer block, from the top down: the maker's notice, the separator line, the sentence.
    const int sentenceW = std::max(0, w - 21 - 20);
    const int sentenceH = FtxtWeRecommend->heightForWidth(sentenceW);
    const int footerH = std::max(FtxtFooter->heightForWidth(sentenceW), 0);
    const int footerBlockH = footerH + 6 + 8 + sentenceH + 10;

    // The illustration's width follows the screen's; the greeting column takes the rest.
    const int illW = IllustrationWidth(width());
    const bool showIllustration = w - illW - 60 >= kMinColumnWidth;
    const int colLeft = 20;
    const int colW = std::max(0, showIllustration ? w - illW - 40 - colLeft : w - 2 * colLeft);

    // A long greeting (some languages need twice the letters) shrinks rather than being cut off.
    QFont greeting = PixelFont(kArial, 64);
    const int textW = QFontMetrics(greeting).horizontalAdvance(FtxtWelcome->text());
    if (textW > colW && textW > 0)
        greeting.setPixelSize(std::max(16, 64 * colW / textW));
    FtxtWelcome->setFont(greeting);

    // The design's roomy block where the height allows it, else the texts' own heights.
    const int designBlockH = kGreetingHeight + kInfoHeight + kButtonGap + FbtnContinue->height();
    const bool roomy = height() >= kBlockTopMin + designBlockH + kButtonGap + footerBlockH;
    const int greetingH = roomy ? kGreetingHeight : QFontMetrics(greeting).height() + 8;
    const int infoH = roomy ? kInfoHeight : FtxtInfo->heightForWidth(colW);
    const int blockH = greetingH + infoH + kButtonGap + FbtnContinue->height();
    const int contentH = std::max(height(), kBlockTopMin + blockH + kButtonGap + footerBlockH);
    const int footerTop = contentH - footerBlockH - aOffset;

    FtxtFooter->setGeometry(21, footerTop, sentenceW, footerH);
    FlBottom->setGeometry(20, footerTop + footerH + 6, std::max(0, w - 40), 1);
    FtxtWeRecommend->setGeometry(21, footerTop + footerH + 6 + 8, sentenceW, sentenceH);

    // The illustration: 20 below the top, down to the footer, its width by the rule.
    const int illTop = 20 - aOffset;
    FimgBackground->setGeometry(w - illW - 20, illTop, illW, std::max(0, footerTop - 12 - illTop));
    FimgBackground->setVisible(showIllustration);

    // Language row: 22 high, 2 below the top, the flags right-aligned with 10 to their right.
    FltLang->setGeometry(0, 2 - aOffset, w, kFlagBox);
    int x = w;
    for (auto it = FFlags.rbegin(); it != FFlags.rend(); ++it) {
        x -= kFlagGap + kFlagBox;
        (*it)->move(x, 0);
    }
    FltLang->raise();

    // The greeting block in the column, vertically centred above the footer where there is room.
    const int blockTop = (roomy ? std::max(kBlockTopMin, (footerTop + aOffset - blockH) / 2) : kBlockTopMin) - aOffset;
    FtxtWelcome->setGeometry(colLeft, blockTop, colW, greetingH);
    FtxtInfo->setGeometry(colLeft, blockTop + greetingH, colW, infoH);
    FbtnContinue->move(colLeft + std::max(0, colW - FbtnContinue->width()) / 2,
                       blockTop + greetingH + infoH + kButtonGap);
    return contentH;
}
