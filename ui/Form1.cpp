// The main window: its layout, start-up, the address refresh, its pages and
// buttons. The tray icon with its menu is in Form1Tray.cpp, the sampling tick
// with the lights in Form1Traffic.cpp.
#include "Form1.h"

#include "App.h"
#include "Form2.h"
#include "Module1.h"
#include "SettingsFile.h"
#include "Twips.h"
#include "details.h"
#include "frmAbout.h"
#include "ig.h"
#include "lookups/DHCP.h"
#include "lookups/DNS.h"
#include "lookups/MacAddress.h"
#include "lookups/Subnet.h"
#include "lookups/ipandhost.h"
#include "platform/Picture.h"
#include "settings.h"

#include <QPainter>
#include <QPushButton>

namespace {

// Makes a named push button, neither default nor auto-default, so no button is pressed by Enter
// just for being the default; Place puts it at left, top with width, height.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    Place(b, left, top, width, height);
    return b;
}

// All four traffic pictures share one place and size, so they lie exactly on top of one another;
// the file comes from the name, so "tby" loads ":/indicator/tby.png". Each starts hidden, and
// UpdateTraffic shows exactly one of them at each tick.
Image* Indicator(QWidget* parent, const char* name, const QString& description)
{
    auto* picture = new Image(parent, name, QStringLiteral(":/indicator/%1.png").arg(QLatin1String(name)),
                              2880, 3120, 405, 510, description);
    picture->hide();
    return picture;
}

} // namespace

// Builds every control of both pages once, before Form_Load runs; the window's client area is
// fixed at 5400 by 6195 twips and painted from the general background picture.
Form1::Form1() : Form(FixedDialog()), background_(LoadPicture(QStringLiteral(":/form/general.png")))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(App::Title);
    setWindowIcon(QIcon(QStringLiteral(":/corvane.png")));
    SetClientArea(6405, 2265, 5400, 6195);

    // Made back to front, so that each control lies in front of those before it.
    cname = new Label(this, "cname", QString(), 1680, 1680, 2895, 255);
    host = new Label(this, "host", QStringLiteral("Host Name :"), 600, 1680, 975, 255);
    maclabel = new Label(this, "maclabel", QString(), 1200, 1320, 3375, 255);
    mac = new Label(this, "mac", QStringLiteral("MAC :"), 600, 1320, 495, 255);
    iplable = new Label(this, "iplable", QString(), 960, 960, 3615, 255);
    iplabel = new Label(this, "iplabel", QStringLiteral("IP :"), 600, 960, 255, 255);
    lblSent = new Label(this, "lblSent", QString(), 1320, 4080, 1695, 255);
    lblRecv = new Label(this, "lblRecv", QString(), 3360, 4080, 1575, 255);
    tby = Indicator(this, "tby", QStringLiteral("Receiving and sending"));
    downby = Indicator(this, "downby", QStringLiteral("Receiving"));
    upby = Indicator(this, "upby", QStringLiteral("Sending"));
    noby = Indicator(this, "noby", QStringLiteral("No traffic"));
    // Its top of 7560 twips lies below the 6195-twip client height, so this label is never in
    // view.
    Label1 = new Label(this, "Label1", QStringLiteral("Sent Bytes :"), 3360, 7560, 975, 255);
    Label1->setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The tag is the sampler's first-tick flag: UpdateTraffic reads "0" as the first tick, takes
    // its baseline, then sets "1".
    Label1->Tag = QStringLiteral("0");
    s1 =
        new Image(this, "s1", QStringLiteral(":/form/s1.png"), 890, 120, 675, 270, QStringLiteral("Support"));
    Label3 = new Label(this, "Label3", QStringLiteral("Incomming Bytes Per Second :"), 600, 2040, 2175, 255);
    Label4 = new Label(this, "Label4", QStringLiteral("Outgoing Bytes Per Second :"), 600, 2400, 2175, 255);
    incommin = new Label(this, "incommin", QString(), 2880, 2040, 2175, 255);
    outgoin = new Label(this, "outgoin", QString(), 2760, 2400, 2175, 255);
    // Covers the whole client area and is made after the General page's labels, so once shown it
    // hides them; the Support page's own controls (g1, sbm, ipa, dbtn) are made after it and stay
    // on top.
    support = new Image(this, "support", QStringLiteral(":/form/support.png"), 0, 0, 5415, 5790);
    support->hide();
    g1 =
        new Image(this, "g1", QStringLiteral(":/form/g1.png"), 120, 120, 705, 270, QStringLiteral("General"));
    g1->hide();
    sbm = new Label(this, "sbm", QString(), 3120, 1680, 1575, 255);
    sbm->hide();
    ipa = new Label(this, "ipa", QString(), 3120, 1320, 1575, 255);
    ipa->hide();
    // The buttons lie in front of everything and never overlap one another;
    // made in keyboard order, so the focus moves through them this way.
    stnbtn = Button(this, "stnbtn", QStringLiteral("Settings"), 600, 5760, 1095, 375);
    hidebtn = Button(this, "hidebtn", QStringLiteral("Hide"), 1800, 5760, 1095, 375);
    abtbtn = Button(this, "abtbtn", QStringLiteral("About"), 3000, 5760, 1095, 375);
    closebtn = Button(this, "closebtn", QStringLiteral("Exit"), 4200, 5760, 1095, 375);
    dbtn = Button(this, "dbtn", QStringLiteral("Details..."), 960, 2160, 1095, 375);
    dbtn->hide();

    QObject::connect(closebtn, &QPushButton::clicked, this, [this] { closebtn_Click(); });
    QObject::connect(stnbtn, &QPushButton::clicked, this, [this] { stnbtn_Click(); });
    QObject::connect(hidebtn, &QPushButton::clicked, this, [this] { hidebtn_Click(); });
    QObject::connect(abtbtn, &QPushButton::clicked, this, [this] { abtbtn_Click(); });
    QObject::connect(dbtn, &QPushButton::clicked, this, [this] { dbtn_Click(); });
    s1->Click = [this] { s1_Click(); };
    g1->Click = [this] { g1_Click(); };

    // Must come before the window is first shown: Form1's showEvent and hideEvent call
    // OfferHideOrShow, which uses these menu items.
    MakeTrayMenu();

    // Fills the list with light01 to light12. SetLights picks from these numbers: green 1–4, blue
    // 5–8, pink 9–12, each group in the order idle, receiving, sending, both.
    for (int i = 1; i <= 12; ++i)
        ImageList1.Add(QStringLiteral(":/tray/light%1.png").arg(i, 2, 10, QLatin1Char('0')));

    ipa->Change = [this] { ipa_Change(); };

    // The captions that change at every tick, each clear of the others.
    for (Label* changing : {lblSent, lblRecv, incommin})
        changing->Backdrop(&background_);

    // Timer1 samples the traffic every 500 ms; rtimer looks the addresses up again every 12 s.
    Timer1 = new Timer(this, "Timer1", 500, [this] { Timer1_Timer(); });
    rtimer = new Timer(this, "rtimer", 12000, [this] { rtimer_Timer(); });
}

// Form_Terminate runs ExitSequence, so destroying the main window removes the icon and ends the
// process.
Form1::~Form1()
{
    Form_Terminate();
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, background_);
}

// The order matters: the colour and display options must be read before SetLightsBoth chooses the
// icon from them, and IpHelper must exist before FillTip reads its totals. TrayIconData must be
// complete before NIM_ADD. The callback message is WM_MOUSEMOVE, so the icon's notifications reach
// WindowProc and then Form_MouseMove.
void Form1::Form_Load()
{
    LoadLightsColor();
    LoadDisplayMode();
    Module1::SetWindowTopmost(hWnd(), true);
    IpHelper = std::make_unique<CIpHelper>();

    TrayIconData.cbSize = sizeof(NOTIFYICONDATA);
    TrayIconData.hWnd = hWnd();
    TrayIconData.uID = 1;
    TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    TrayIconData.uCallbackMessage = WM_MOUSEMOVE;

    // Chooses hIcon in the picked colour before the icon is added.
    SetLightsBoth();
    FillTip(TrayIconData, static_cast<DWORD>(IpHelper->BytesReceived()),
            static_cast<DWORD>(IpHelper->BytesSent()));
    Shell_NotifyIconW(NIM_ADD, &TrayIconData);

    // Setting ipa here runs ipa_Change, which already runs the subnet, DHCP and DNS look-ups once
    // before the calls below.
    LookUpIdentity();
    DNS.DNS();
    Subnet.sbm();
    ig().ig();
    // The sampler and the rate meter tick together, so that what both
    // change on screen is drawn and sent to the display in one pass.
    Timer1->Restart();
    ig().Timer1->Restart();
    DHCP.DHCP();
}

void Form1::LookUpIdentity()
{
    // Each label gets a look-up of its own; setting ipa runs ipa_Change.
    maclabel->Caption(GetMacAddress(QStringLiteral("-")));
    cname->Caption(ipandhost::GetLocalHostName());
    iplable->Caption(ipandhost::GetLocalIPAddress());
    ipa->Caption(ipandhost::GetLocalIPAddress());
    details& list = details::Instance();
    list.padd->Caption(GetMacAddress(QStringLiteral("-")));
    list.ipadd->Caption(ipandhost::GetLocalIPAddress());
}

// When setting ipa runs ipa_Change, the subnet, DHCP and DNS look-ups run twice in one 12-second
// tick.
void Form1::rtimer_Timer()
{
    LookUpIdentity();
    DHCP.DHCP();
    DNS.DNS();
    Subnet.sbm();
}

// Blanks the subnet label and the details window's subnet, DHCP and DNS labels, then runs all
// three look-ups again for the new address.
void Form1::ipa_Change()
{
    sbm->Caption(QStringLiteral("       "));
    details& list = details::Instance();
    list.sb->Caption(QStringLiteral("        "));
    list.ds->Caption(QStringLiteral("        "));
    list.dnss->Caption(QStringLiteral("        "));
    Subnet.sbm();
    DHCP.DHCP();
    DNS.DNS();
}

// A first field read from settings.ini replaces Text1; if the file yields nothing, Text1 keeps its
// text. Only the three exact captions change an option. For example, "Green Lights" clears bl and
// pl and sets gl, while any other text leaves every option as it was.
void Form1::LoadLightsColor()
{
    settings& options = settings::Instance();
    if (const auto word =
            SettingsFile::ReadFirstField(SettingsFile::InProgramFolder(QStringLiteral("settings.ini"))))
        options.Text1.setText(*word);
    const QString color = options.Text1.text();
    if (color == QLatin1String("Blue Lights")) {
        options.bl->Value(false);
        options.pl->Value(false);
        options.bl->Value(true);
    }
    if (color == QLatin1String("Green Lights")) {
        options.bl->Value(false);
        options.pl->Value(false);
        options.gl->Value(true);
    }
    if (color == QLatin1String("Pink Lights")) {
        options.bl->Value(false);
        options.gl->Value(false);
        options.pl->Value(true);
    }
}

// The same for config.ini and Text2. "Use Bar" also disables the three colour options, since in
// that mode no tray light is drawn.
void Form1::LoadDisplayMode()
{
    settings& options = settings::Instance();
    if (const auto word =
            SettingsFile::ReadFirstField(SettingsFile::InProgramFolder(QStringLiteral("config.ini"))))
        options.Text2.setText(*word);
    const QString mode = options.Text2.text();
    if (mode == QLatin1String("Use System Tray Icon")) {
        options.ub->Value(false);
        options.si->Value(true);
    }
    if (mode == QLatin1String("Use Bar")) {
        options.ub->Value(true);
        options.si->Value(false);
        options.pl->setEnabled(false);
        options.gl->setEnabled(false);
        options.bl->setEnabled(false);
    }
}

// Opens the Support page: the covering picture, the General tab and the page's controls.
void Form1::s1_Click()
{
    support->setVisible(true);
    g1->setVisible(true);
    dbtn->setVisible(true);
    ipa->setVisible(true);
    sbm->setVisible(true);
}

void Form1::g1_Click()
{
    g1->setVisible(false);
    support->setVisible(false);
    dbtn->setVisible(false);
    ipa->setVisible(false);
    sbm->setVisible(false);
}

void Form1::abtbtn_Click()
{
    frmAbout::ShowBox();
}

void Form1::stnbtn_Click()
{
    settings::Instance().ShowInFront();
}

// ShowModal lets the tray icon and its menu keep answering while details waits, so the menu's
// Show, Settings, About and Hide items are disabled first; Exit stays enabled.
void Form1::dbtn_Click()
{
    mnutrayshow->setEnabled(false);
    mnutraysettings->setEnabled(false);
    mnutrayabout->setEnabled(false);
    mnutrayhide->setEnabled(false);
    details::Instance().ShowModal();
}

// Form1's own tray menu follows through hideEvent; the bar's right-click menu is switched here to
// offer Show.
void Form1::hidebtn_Click()
{
    hide();
    Form2& bar = Form2::Instance();
    bar.mnurcshow->setVisible(true);
    bar.mnurchide->setVisible(false);
}
