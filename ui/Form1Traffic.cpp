// The main window's 500 ms sampling tick and the tray lights it sets.
#include "Form1.h"

#include "Form2.h"
#include "NumberText.h"
#include "settings.h"

#include <cstdint>
#include <iterator>

void Form1::Timer1_Timer()
{
    UpdateTraffic();
}

void Form1::FillTip(NOTIFYICONDATA& data, DWORD received, DWORD sent)
{
    const QString tip = QStringLiteral("Total Bytes received: ") + ByteCountText(received)
                        + QStringLiteral("\r\nTotal Bytes sent: ") + ByteCountText(sent) + QChar(0);
    constexpr qsizetype field = std::size(NOTIFYICONDATA{}.szTip);
    for (qsizetype i = 0; i < field; ++i)
        data.szTip[i] = i < tip.size() ? tip[i].unicode() : u' ';
}

void Form1::UpdateTraffic()
{
    IpHelper->Interfaces();
    // The totals are sums modulo 2^32 and are shown as such, never negative.
    const auto R = static_cast<DWORD>(IpHelper->BytesReceived());
    const auto S = static_cast<DWORD>(IpHelper->BytesSent());
    const std::uint64_t receivedGrowth = IpHelper->ReceivedGrowth();
    const std::uint64_t sentGrowth = IpHelper->SentGrowth();

    const bool firstTick = ReadByteCountText(Label1->Tag).value_or(0) == 0;
    if (firstTick) {
        lblRecv->Tag = ByteCountText(R);
        lblSent->Tag = ByteCountText(S);
        Label1->Tag = QStringLiteral("1");
    } else {
        // Counted from what each interface moved between ticks, not from the
        // totals: interfaces that come and go or start counting again,
        // counters that wrap and counts far past 4 GiB then leave it true.
        ReceivedSinceStart += receivedGrowth;
        SentSinceStart += sentGrowth;
        lblRecv->Caption(QString::number(ReceivedSinceStart));
        lblSent->Caption(QString::number(SentSinceStart));
    }

    // Nothing was counted before the first tick, so whatever it finds grew.
    const bool receivedGrew = firstTick ? R != 0 : receivedGrowth > 0;
    const bool sentGrew = firstTick ? S != 0 : sentGrowth > 0;

    Form2& bar = Form2::Instance();
    bar.br->Caption(ByteCountText(R));
    bar.bs->Caption(ByteCountText(S));

    const TrafficState state = receivedGrew ? (sentGrew ? TrafficState::Both : TrafficState::Receiving)
                                            : (sentGrew ? TrafficState::Sending : TrafficState::Idle);
    switch (state) {
    case TrafficState::Both:
        SetLightsBoth();
        break;
    case TrafficState::Sending:
        SetLightsSending();
        break;
    case TrafficState::Receiving:
        SetLightsReceiving();
        break;
    case TrafficState::Idle:
        SetLightsIdle();
        break;
    }
    tby->setVisible(state == TrafficState::Both);
    noby->setVisible(state == TrafficState::Idle);
    upby->setVisible(state == TrafficState::Sending);
    downby->setVisible(state == TrafficState::Receiving);

    FillTip(TrayIconData, R, S);
    Shell_NotifyIconW(NIM_MODIFY, &TrayIconData);
}

void Form1::SetLights(int blue, int green, int pink)
{
    settings& options = settings::Instance();
    if (options.si->Value()) {
        if (options.bl->Value())
            TrayIconData.hIcon = ImageList1.ExtractIcon(blue);
        if (options.gl->Value())
            TrayIconData.hIcon = ImageList1.ExtractIcon(green);
        if (options.pl->Value())
            TrayIconData.hIcon = ImageList1.ExtractIcon(pink);
    }
    if (!options.si->Value())
        Shell_NotifyIconW(NIM_DELETE, &TrayIconData);
}

void Form1::SetLightsIdle()
{
    SetLights(5, 1, 9);
}

void Form1::SetLightsReceiving()
{
    SetLights(6, 2, 10);
}

void Form1::SetLightsSending()
{
    SetLights(7, 3, 11);
}

void Form1::SetLightsBoth()
{
    SetLights(8, 4, 12);
}
