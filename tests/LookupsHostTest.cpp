// The socket start-up, host name and address look-ups driven through the
// scripted platform: what each returns, which message boxes it raises, and
// which platform calls it makes in which order.
#include "Lookups.h"

#include "lookups/ipandhost.h"

#include <vector>

using namespace ipandhost;

namespace {

// The box texts are compared word for word, blanks and spelling included.
const QString NotResponding = QStringLiteral("The 32-bit Windows Socket is not responding.");
const QString TooFewSockets = QStringLiteral("This application requires a minimum of 1 supported sockets.");
const QString CleanupFailed = QStringLiteral("Socket error occurred in Cleanup.");
const QString LookupFailed =
    QStringLiteral("Windows Sockets are not responding. Unable to successfully get Host Name.");

// The scripted platform logs each message box as this prefix followed by its text.
QString Box(const QString& text)
{
    return QStringLiteral("MessageBox ") + text;
}

// ---------------------------------------------------------------- sockets

class SocketStartup : public Lookups {};

TEST_F(SocketStartup, FailingStartupShowsOnlyItsBoxAndNeverCleansUp)
{
    // Any nonzero start-up result fails; the log then holds only the start-up call and its box,
    // with no WSACleanup after it.
    platform.startupResult = 10091;
    EXPECT_EQ(GetLocalHostName(), QString());
    EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(NotResponding)}));
    ASSERT_EQ(platform.boxes.size(), 1u);
    // The box has the program's caption and a lone OK button.
    EXPECT_EQ(platform.boxes[0].caption, QStringLiteral("Corvane"));
    EXPECT_EQ(platform.boxes[0].type, MB_OK);

    Forget();
    EXPECT_EQ(GetLocalIPAddress(), QString());
    EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(NotResponding)}));
}

TEST_F(SocketStartup, VersionBelowOnePointOneIsRejectedAndCleanedUp)
{
    struct Case {
        WORD version;
        const char* text;
    };
    // The low byte is the major version and the high byte the minor: 0x0001 is 1.0, 0x0900 is 0.9
    // and 0x0000 is 0.0, each below 1.1.
    for (const Case& c : {Case{0x0001, "Sockets version 1.0 is not supported by 32-bit Windows Sockets."},
                          Case{0x0900, "Sockets version 0.9 is not supported by 32-bit Windows Sockets."},
                          Case{0x0000, "Sockets version 0.0 is not supported by 32-bit Windows Sockets."}}) {
        SCOPED_TRACE(c.text);
        Forget();
        platform.socketsVersion = c.version;
        EXPECT_FALSE(StartupSockets());
        // A rejected version is cleaned up after its box, and both look-ups stop there with empty
        // text.
        EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(QString::fromLatin1(c.text)), "WSACleanup"}));

        Forget();
        EXPECT_EQ(GetLocalHostName(), QString());
        EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(QString::fromLatin1(c.text)), "WSACleanup"}));

        Forget();
        EXPECT_EQ(GetLocalIPAddress(), QString());
        EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(QString::fromLatin1(c.text)), "WSACleanup"}));
    }
}

TEST_F(SocketStartup, VersionsFromOnePointOneOnAreAccepted)
{
    // Both bytes count, not the raw word: 0x0002 is 2.0 and passes although it is numerically
    // below 0x0101, while 0x0201 is 1.2.
    for (WORD version : {WORD(0x0101), WORD(0x0201), WORD(0x0002), WORD(0x0202), WORD(0x0003)}) {
        SCOPED_TRACE(version);
        Forget();
        platform.socketsVersion = version;
        EXPECT_TRUE(StartupSockets());
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_EQ(platform.log, QStringList({"WSAStartup"}));
    }
}

TEST_F(SocketStartup, SocketCountReadAsSignedMustBeAtLeastOne)
{
    // The count is read as a signed 16-bit number: 32768 becomes -32768 and 65535 becomes -1, both
    // below the required one, as 0 is.
    for (unsigned short count : {0, 32768, 65535}) {
        SCOPED_TRACE(count);
        Forget();
        platform.maxSockets = count;
        EXPECT_FALSE(StartupSockets());
        EXPECT_EQ(platform.log, QStringList({"WSAStartup", Box(TooFewSockets), "WSACleanup"}));

        Forget();
        EXPECT_EQ(GetLocalIPAddress(), QString());
        // The IP look-up stops after that one box.
        EXPECT_EQ(Texts(), QStringList({TooFewSockets}));
    }
    // 32767 is the largest count that stays positive when read as signed.
    for (unsigned short count : {1, 32767}) {
        Forget();
        platform.maxSockets = count;
        EXPECT_TRUE(StartupSockets());
        EXPECT_TRUE(platform.boxes.empty());
    }
}

TEST_F(SocketStartup, ShutdownReportsAFailingCleanup)
{
    // Shutting down only cleans up; a box follows only when WSACleanup reports SOCKET_ERROR.
    ShutdownSockets();
    EXPECT_EQ(platform.log, QStringList({"WSACleanup"}));
    Forget();
    platform.cleanupResult = SOCKET_ERROR;
    ShutdownSockets();
    EXPECT_EQ(platform.log, QStringList({"WSACleanup", Box(CleanupFailed)}));
}

TEST(SocketBytes, HighAndLowByteOfAWord)
{
    EXPECT_EQ(LowByte(0x0201), 1);
    EXPECT_EQ(HighByte(0x0201), 2);
    // Only bits 8 to 15 make the high byte: 0x12345 gives 0x23, not 0x123; -1 has every bit set,
    // so both bytes are 0xFF.
    EXPECT_EQ(LowByte(0x12345), 0x45);
    EXPECT_EQ(HighByte(0x12345), 0x23);
    EXPECT_EQ(LowByte(-1), 0xFF);
    EXPECT_EQ(HighByte(-1), 0xFF);
}

// -------------------------------------------------------------- host name

class HostName : public Lookups {};

TEST_F(HostName, ReturnsTheNameAndCleansUp)
{
    platform.hostName = "desk-07";
    EXPECT_EQ(GetLocalHostName(), QStringLiteral("desk-07"));
    // Each look-up starts sockets, queries and cleans up, in that order, even on success.
    EXPECT_EQ(platform.log, QStringList({"WSAStartup", "gethostname", "WSACleanup"}));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(HostName, FailureNamesTheErrorWithTwoBlanksBeforeItAndAfterTheSentence)
{
    platform.hostNameError = 10093;
    EXPECT_EQ(GetLocalHostName(), QString());
    // Two blanks come between "error" and the number, and two after the first sentence.
    const QString text =
        QStringLiteral("Windows Sockets error  10093 has occurred.  Unable to successfully get Host Name.");
    EXPECT_EQ(platform.log,
              QStringList({"WSAStartup", "gethostname", "WSAGetLastError", Box(text), "WSACleanup"}));
}

TEST_F(HostName, NegativeErrorTakesTheBlanksPlace)
{
    platform.hostNameError = -5;
    EXPECT_EQ(GetLocalHostName(), QString());
    // A negative code's minus sign fills the second blank, leaving one blank before it.
    EXPECT_EQ(Texts(),
              QStringList({"Windows Sockets error -5 has occurred.  Unable to successfully get Host Name."}));
}

TEST_F(HostName, FailingCleanupAfterSuccessStillReturnsTheName)
{
    platform.hostName = "desk-07";
    platform.cleanupResult = SOCKET_ERROR;
    EXPECT_EQ(GetLocalHostName(), QStringLiteral("desk-07"));
    // The cleanup box comes after the name was read, and the name is still returned.
    EXPECT_EQ(platform.log, QStringList({"WSAStartup", "gethostname", "WSACleanup", Box(CleanupFailed)}));
}

TEST_F(HostName, FailingCleanupAfterAFailedQueryShowsBothBoxesQueryFirst)
{
    platform.hostNameError = 10014;
    platform.cleanupResult = SOCKET_ERROR;
    EXPECT_EQ(GetLocalHostName(), QString());
    // The query's box shows before the cleanup's.
    EXPECT_EQ(
        Texts(),
        QStringList({"Windows Sockets error  10014 has occurred.  Unable to successfully get Host Name.",
                     CleanupFailed}));
}

TEST_F(HostName, TextEndsAtTheFirstNulAndNeverPastTheBuffer)
{
    platform.hostName = QByteArray("abc\0def", 7);
    // Bytes after the first NUL are dropped.
    EXPECT_EQ(GetLocalHostName(), QStringLiteral("abc"));

    // A name that fills the whole buffer without a NUL.
    platform.hostName = QByteArray(300, 'n');
    // A 300-byte name with no NUL is cut to 256 characters, so nothing past that is read.
    EXPECT_EQ(GetLocalHostName(), QString(256, QLatin1Char('n')));
}

TEST_F(HostName, BytesAreReadInTheAnsiCodePage)
{
    platform.hostName = "caf\xE9";
    // Byte 0xE9 must come out as é, so the name is decoded in the ANSI code page and not as UTF-8,
    // where that byte alone would be invalid.
    EXPECT_EQ(GetLocalHostName(), QStringLiteral("caf\u00E9"));
}

// ------------------------------------------------------------- IP address

class IpAddress : public Lookups {};

TEST_F(IpAddress, DottedTextOfTheFirstAddress)
{
    platform.hostName = "desk-07";
    platform.hostAddresses = {QByteArray("\x0a\x00\x00\x07", 4)};
    EXPECT_EQ(GetLocalIPAddress(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(platform.hostLookups, QStringList({"desk-07"}));
    EXPECT_EQ(platform.log, QStringList({"WSAStartup", "gethostname", "gethostbyname", "WSACleanup"}));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(IpAddress, FirstOfSeveralAddressesWithBytesUnsigned)
{
    platform.hostAddresses = {QByteArray("\xc0\xa8\xc8\xff", 4), QByteArray("\x0a\x00\x00\x07", 4)};
    // Only the first address is used; 0xff prints as 255, not -1, so the bytes are taken as
    // unsigned.
    EXPECT_EQ(GetLocalIPAddress(), QStringLiteral("192.168.200.255"));
}

TEST_F(IpAddress, HostNameFailureHasOneBlankAfterTheSentence)
{
    platform.hostNameError = 10014;
    EXPECT_EQ(GetLocalIPAddress(), QString());
    // Unlike the host-name look-up, this text has a single blank after the first sentence.
    const QString text =
        QStringLiteral("Windows Sockets error  10014 has occurred. Unable to successfully get Host Name.");
    EXPECT_EQ(platform.log,
              QStringList({"WSAStartup", "gethostname", "WSAGetLastError", Box(text), "WSACleanup"}));
}

TEST_F(IpAddress, UnknownHostSaysSocketsAreNotResponding)
{
    // A failed gethostbyname shows the not-responding text instead of an error number;
    // WSAGetLastError is not called.
    platform.hostLookupFails = true;
    EXPECT_EQ(GetLocalIPAddress(), QString());
    EXPECT_EQ(platform.log,
              QStringList({"WSAStartup", "gethostname", "gethostbyname", Box(LookupFailed), "WSACleanup"}));
}

TEST_F(IpAddress, FailingCleanupAfterAFailedLookupShowsBothBoxesLookupFirst)
{
    platform.hostLookupFails = true;
    platform.cleanupResult = SOCKET_ERROR;
    EXPECT_EQ(GetLocalIPAddress(), QString());
    EXPECT_EQ(Texts(), QStringList({LookupFailed, CleanupFailed}));
}

TEST_F(IpAddress, FailingCleanupAfterSuccessStillReturnsTheAddress)
{
    platform.cleanupResult = SOCKET_ERROR;
    EXPECT_EQ(GetLocalIPAddress(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(Texts(), QStringList({CleanupFailed}));
}

TEST_F(IpAddress, HostWithoutAUsableAddressGivesNoText)
{
    // An empty address list gives empty text without a box.
    platform.hostAddresses.clear();
    EXPECT_EQ(GetLocalIPAddress(), QString());
    // Lengths of 0, a negative one or 17 give no text either, still with no box.
    for (short length : {short(0), short(-4), short(17)}) {
        SCOPED_TRACE(length);
        platform.hostAddresses = {QByteArray("\x0a\x00\x00\x07", 4)};
        platform.hostAddressLength = length;
        EXPECT_EQ(GetLocalIPAddress(), QString());
    }
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(IpAddress, AddressOfAnotherLengthIsWrittenByteByByte)
{
    platform.hostAddressLength = 6;
    platform.hostAddresses = {QByteArray("\x01\x02\x03\x04\x05\x06", 6)};
    // A length of 6 prints six dotted bytes, so the text follows the reported length and does not
    // assume four.
    EXPECT_EQ(GetLocalIPAddress(), QStringLiteral("1.2.3.4.5.6"));
}

TEST_F(IpAddress, NameFillingTheBufferIsLookedUpWhole)
{
    // A 256-byte name with no NUL fills the buffer and is passed to gethostbyname in full, all 256
    // characters.
    platform.hostName = QByteArray(256, 'h');
    EXPECT_EQ(GetLocalIPAddress(), QStringLiteral("10.0.0.7"));
    ASSERT_EQ(platform.hostLookups.size(), 1);
    EXPECT_EQ(platform.hostLookups[0], QString(256, QLatin1Char('h')));
}

} // namespace
