// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/ComputerSummaryBand.h"

#include "engine/drives/ComputerSummary.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/UiThread.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kContentHeight = 127;
constexpr int kContentLeftMargin = 120;   // the content is centred to the right of this
constexpr int kContentMinSideMargin = 10; // what a too-wide content keeps of it
constexpr int kContentTopMargin = 10;
constexpr int kPictureWidth = 100;
constexpr int kLaptopPictureHeight = kContentHeight - 40;
constexpr int kInfoLeftMargin = 30; // between the picture and the text
constexpr int kInfoLineSpacing = 10;
constexpr int kInfoFontPixels = 16;
constexpr int kInitialContentWidth = 656;
constexpr int kMinInfoWidth = 180; // the text's least width beside the picture
constexpr int kTextSlack = 2;      // a line measured whole is never cut for its rounding

} // namespace

TComputerSummaryBand::TComputerSummaryBand(TComputerSummarySources aSources, QWidget* aParent)
    : QWidget(aParent),
      FSources(std::move(aSources)),
      FContentWidth(kInitialContentWidth)
{
    setObjectName(QStringLiteral("ltSystemInfo"));
    setFixedHeight(kBandHeight);
    FltSysInfoContent = new QWidget(this);
    FltSysInfoContent->setObjectName(QStringLiteral("ltSysInfoContent"));
    FimgDesktop = new TSvgPicture(QStringLiteral(":/images/desktop.svg"), FltSysInfoContent);
    FimgDesktop->SetAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    FimgDesktop->setObjectName(QStringLiteral("imgDesktop"));
    FimgDesktop->setGeometry(0, 0, kPictureWidth, kContentHeight);
    FimgLaptop = new TSvgPicture(QStringLiteral(":/images/laptop.svg"), FltSysInfoContent);
    FimgLaptop->SetAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    FimgLaptop->setObjectName(QStringLiteral("imgLaptop"));
    FimgLaptop->setGeometry(0, 0, kPictureWidth, kLaptopPictureHeight);
    FimgLaptop->hide();
    FltInfo = new QWidget(FltSysInfoContent);
    FltInfo->setObjectName(QStringLiteral("ltInfo"));
    auto* infoLayout = new QVBoxLayout(FltInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(kInfoLineSpacing);
    QFont infoFont = font();
    infoFont.setPixelSize(kInfoFontPixels);
    FtxtTitle = new QLabel(FltInfo);
    FtxtTitle->setObjectName(QStringLiteral("txtTitle"));
    FtxtTitle->setFont(infoFont);
    FtxtTitle->setTextFormat(Qt::PlainText);
    FtxtTitle->setWordWrap(false);
    FtxtSummary = new QLabel(FltInfo);
    FtxtSummary->setObjectName(QStringLiteral("txtSummary"));
    FtxtSummary->setFont(infoFont);
    FtxtSummary->setTextFormat(Qt::PlainText);
    FtxtSummary->setWordWrap(false);
    FtxtSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoLayout->addWidget(FtxtTitle);
    infoLayout->addWidget(FtxtSummary, 1);
    FltSysInfoContent->hide();
}

void TComputerSummaryBand::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    LayoutContent();
}

void TComputerSummaryBand::LayoutContent()
{
    // Centred in the band to the right of its left margin. A block wider than that part of the
    // band (a long system name) gives up some of the margin rather than being cut.
    const int band = width();
    int left = kContentLeftMargin;
    if (FContentWidth > band - left)
        left = std::max(kContentMinSideMargin, band - FContentWidth - kContentMinSideMargin);
    const int available = std::max(0, band - left);
    const int w = std::min(FContentWidth, available);
    const int x = left + (available - w) / 2;
    const int y = kContentTopMargin + (kBandHeight - kContentTopMargin - kContentHeight) / 2;
    FltSysInfoContent->setGeometry(x, y, w, kContentHeight);
    // A band too narrow for the picture and some text shows the text alone; lines too long for
    // it are cut at their end, whole in the tool tip.
    const bool picture = w - kPictureWidth - kInfoLeftMargin >= kMinInfoWidth;
    FimgDesktop->setVisible(picture && FShowPicture && !FIsLaptop);
    FimgLaptop->setVisible(picture && FShowPicture && FIsLaptop);
    const int infoLeft = picture ? kPictureWidth + kInfoLeftMargin : 0;
    const int infoWidth = std::max(0, w - infoLeft);
    FltInfo->setGeometry(infoLeft, 0, infoWidth, kContentHeight);
    const auto fit = [infoWidth](QLabel* aLabel, const QString& aText) {
        const QFontMetrics metrics(aLabel->font());
        QStringList lines = aText.split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, infoWidth);
        const QString shown = lines.join(QLatin1Char('\n'));
        aLabel->setText(shown);
        aLabel->setToolTip(shown == aText ? QString() : aText);
    };
    fit(FtxtTitle, FTitle);
    fit(FtxtSummary, FSummary);
}

void TComputerSummaryBand::StartReader()
{
    if (FReaderStarted)
        return;
    FReaderStarted = true;
    // The reader may block in a system source; the record reaches the band on the UI thread, or
    // is dropped if the band has gone by then.
    RunOnWorkerThread(
        this,
        [read = FSources.SystemInfo]() noexcept {
            try {
                return read();
            } catch (...) {
                return TSmBiosInfo(); // an unreadable source leaves the summary hidden
            }
        },
        [this](const TSmBiosInfo& aInfo) { FillComputerSummary(aInfo); });
}

void TComputerSummaryBand::FillComputerSummary(const TSmBiosInfo& aInfo)
{
    const TComputerSummary summary = BuildComputerSummary(aInfo, FSources.ComputerName(), FSources.OsDescription());
    FltSysInfoContent->setVisible(summary.Visible);
    FShowPicture = true;
    FIsLaptop = summary.IsLaptop;
    FTitle = QString::fromStdString(summary.Title);
    FSummary = QString::fromStdString(summary.Summary);
    // The block is as wide as its widest line, each line measured in the font its label draws
    // it in (the style sheet's, once polished): the longest line by characters need not be the
    // widest.
    const auto widest = [](QLabel* aLabel, const QString& aText) {
        aLabel->ensurePolished();
        const QFontMetrics metrics(aLabel->font());
        int width = 0;
        for (const QString& line : aText.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    const int textWidth = std::max(widest(FtxtTitle, FTitle), widest(FtxtSummary, FSummary));
    FContentWidth = textWidth + kTextSlack + kPictureWidth + kInfoLeftMargin;
    LayoutContent();
}
