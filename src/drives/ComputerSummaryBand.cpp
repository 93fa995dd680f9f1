// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/ComputerSummaryBand.h"

#include "common/AppMessages.h"
#include "common/SvgPicture.h"
#include "common/UiThread.h"
#include "drives/ComputerSummary.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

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

} // namespace

TComputerSummaryBand::TComputerSummaryBand(TComputerSummarySources aSources, QWidget* aParent)
    : QWidget(aParent),
      FSources(std::move(aSources)),
      FContentWidth(kInitialContentWidth)
{
    setObjectName(QStringLiteral("ltSystemInfo"));
    setFixedHeight(kBandHeight);
    ltSysInfoContent = new QWidget(this);
    ltSysInfoContent->setObjectName(QStringLiteral("ltSysInfoContent"));
    imgDesktop = new TSvgPicture(QStringLiteral(":/images/desktop.svg"), ltSysInfoContent);
    imgDesktop->SetAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    imgDesktop->setObjectName(QStringLiteral("imgDesktop"));
    imgDesktop->setGeometry(0, 0, kPictureWidth, kContentHeight);
    imgLaptop = new TSvgPicture(QStringLiteral(":/images/laptop.svg"), ltSysInfoContent);
    imgLaptop->SetAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    imgLaptop->setObjectName(QStringLiteral("imgLaptop"));
    imgLaptop->setGeometry(0, 0, kPictureWidth, kLaptopPictureHeight);
    imgLaptop->hide();
    ltInfo = new QWidget(ltSysInfoContent);
    ltInfo->setObjectName(QStringLiteral("ltInfo"));
    auto* infoLayout = new QVBoxLayout(ltInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(kInfoLineSpacing);
    QFont infoFont = font();
    infoFont.setPixelSize(kInfoFontPixels);
    txtTitle = new QLabel(ltInfo);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setFont(infoFont);
    txtTitle->setTextFormat(Qt::PlainText);
    txtTitle->setWordWrap(false);
    txtSummary = new QLabel(ltInfo);
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setFont(infoFont);
    txtSummary->setTextFormat(Qt::PlainText);
    txtSummary->setWordWrap(false);
    txtSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoLayout->addWidget(txtTitle);
    infoLayout->addWidget(txtSummary, 1);
    ltSysInfoContent->hide();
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
    ltSysInfoContent->setGeometry(x, y, w, kContentHeight);
    ltInfo->setGeometry(kPictureWidth + kInfoLeftMargin, 0, std::max(0, w - kPictureWidth - kInfoLeftMargin),
                        kContentHeight);
}

void TComputerSummaryBand::StartReader()
{
    if (FSysInfoMessage.Active())
        return;
    FSysInfoMessage = TMessageManager::DefaultManager().Subscribe<TSysInfoMessage>(
        [this](const void* aSender, const TSysInfoMessage& aMessage) {
            // Only our own reader's message: another drives screen has its own.
            if (aSender == this)
                UpdateSysInfo(aMessage.Value());
        });

    // Detached on purpose: the reader may block in a system source or wait for the UI thread,
    // and nothing on the UI thread may ever wait for it.
    std::thread([receiver = TUiReceiver(this), read = FSources.SystemInfo, sender = static_cast<const void*>(this)] {
        TSmBiosInfo info;
        try {
            info = read();
        } catch (...) {
            info = TSmBiosInfo(); // an unreadable source leaves the summary hidden
        }
        // Messages are handled on the UI thread: the record is sent there, and the reader waits
        // until the summary is filled or the band is gone.
        InvokeOnUiThreadBlocking(receiver,
                                 [&info, sender] { SendAppMessage<TSysInfoMessage>(sender, std::move(info)); });
    }).detach();
}

void TComputerSummaryBand::UpdateSysInfo(const TSmBiosInfo& aInfo) { FillComputerSummary(aInfo); }

void TComputerSummaryBand::FillComputerSummary(const TSmBiosInfo& aInfo)
{
    const TComputerSummary summary = BuildComputerSummary(aInfo, FSources.ComputerName(), FSources.OsDescription());
    ltSysInfoContent->setVisible(summary.Visible);
    imgDesktop->setVisible(!summary.IsLaptop);
    imgLaptop->setVisible(summary.IsLaptop);
    txtTitle->setText(QString::fromStdString(summary.Title));
    txtSummary->setText(QString::fromStdString(summary.Summary));
    txtSummary->ensurePolished();
    const int textWidth =
        QFontMetrics(txtSummary->font()).horizontalAdvance(QString::fromStdString(summary.WidestLine));
    FContentWidth = textWidth + kPictureWidth + kInfoLeftMargin;
    LayoutContent();
}
