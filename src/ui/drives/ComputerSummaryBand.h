// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's top band: a picture of the computer and the computer summary beside it,
// centred in the band. A reader thread reads the system information once; the summary shows
// when it arrives and stays hidden while there is nothing to show.
#pragma once

#include "engine/drives/SmBiosInfo.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class TSvgPicture;

// Where the band takes its facts from; every member must be set.
struct TComputerSummarySources {
    std::function<TSmBiosInfo()> SystemInfo;    // on the reader thread
    std::function<std::string()> ComputerName;  // on the UI thread
    std::function<std::string()> OsDescription; // on the UI thread
};

class TComputerSummaryBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBandHeight = 145;

    TComputerSummaryBand(TComputerSummarySources aSources, QWidget* aParent);
    // Starts the reader thread (once). It never makes the UI thread wait.
    void StartReader();

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void LayoutContent();
    void FillComputerSummary(const TSmBiosInfo& aInfo);

    TComputerSummarySources FSources;
    bool FReaderStarted = false;
    int FContentWidth;

    QWidget* FltSysInfoContent;
    TSvgPicture* FimgDesktop;
    TSvgPicture* FimgLaptop;
    QWidget* FltInfo;
    QLabel* FtxtTitle;
    QLabel* FtxtSummary;
    QString FTitle; // the texts in full; the labels show them cut to the band
    QString FSummary;
    bool FShowPicture = false;
    bool FIsLaptop = false;
};
