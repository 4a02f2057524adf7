// The MAC address look-up driven through the scripted platform: the status
// of adapter zero as hex pairs, and what a failure or lack of memory gives.
#include "Lookups.h"

#include "lookups/MacAddress.h"

#include <array>
#include <vector>

namespace {

// ------------------------------------------------------------ MAC address

class Mac : public Lookups {};

// Drives one successful look-up: a reset of adapter zero, one heap block, a status request into
// it, then the block freed. Each of the six bytes becomes two upper-case hex digits, so 0x0A gives
// "0A" and 0x00 gives "00".
TEST_F(Mac, StatusOfAdapterZeroAsHexPairs)
{
    platform.adapterAddress = std::array<BYTE, 6>{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(GetMacAddress(QStringLiteral("-")), QStringLiteral("00-0A-1B-2C-3D-4E"));
    EXPECT_EQ(platform.log, QStringList({"Netbios NCBRESET", "HeapAlloc", "Netbios NCBASTAT", "HeapFree"}));
    EXPECT_EQ(platform.liveBlocks, 0);

    ASSERT_EQ(platform.netbiosCalls.size(), 2u);
    const NCB& reset = platform.netbiosCalls[0];
    EXPECT_EQ(reset.ncb_command, NCBRESET);
    EXPECT_EQ(reset.ncb_lana_num, 0);
    const NCB& status = platform.netbiosCalls[1];
    EXPECT_EQ(status.ncb_command, NCBASTAT);
    EXPECT_EQ(status.ncb_lana_num, 0);
    EXPECT_EQ(status.ncb_length, 680);
    EXPECT_NE(status.ncb_buffer, nullptr);
    // The call name is "*" padded with blanks to sixteen characters.
    EXPECT_EQ(std::memcmp(status.ncb_callname, "*               ", 16), 0);

    // All-ones bytes show that no byte is read as signed: 0xFF stays "FF".
    platform.adapterAddress = std::array<BYTE, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(GetMacAddress(QStringLiteral("-")), QStringLiteral("FF-FF-FF-FF-FF-FF"));
}

// The separator goes only between pairs, so six pairs get five separators; it may be empty or
// longer than one character.
TEST_F(Mac, SeparatorStandsBetweenEachPair)
{
    platform.adapterAddress = std::array<BYTE, 6>{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(GetMacAddress(QString()), QStringLiteral("000A1B2C3D4E"));
    EXPECT_EQ(GetMacAddress(QStringLiteral("::")), QStringLiteral("00::0A::1B::2C::3D::4E"));
    EXPECT_EQ(GetMacAddress(QStringLiteral(":")), QStringLiteral("00:0A:1B:2C:3D:4E"));
}

// With no status scripted the request fails, yet six zero pairs still come out and the block is
// still freed.
TEST_F(Mac, FailedStatusGivesZeros)
{
    platform.adapterAddress.reset();
    EXPECT_EQ(GetMacAddress(QStringLiteral("-")), QStringLiteral("00-00-00-00-00-00"));
    EXPECT_EQ(platform.liveBlocks, 0);
}

// The first allocation fails, so the look-up stops after the reset, gives null text rather than
// zeros, and frees nothing.
TEST_F(Mac, NoMemoryGivesNoTextAndNoStatusRequest)
{
    platform.failAllocations = 1;
    EXPECT_EQ(GetMacAddress(QStringLiteral("-")), QString());
    EXPECT_EQ(platform.log, QStringList({"Netbios NCBRESET", "HeapAlloc"}));
    EXPECT_EQ(platform.liveBlocks, 0);
}

// Every third call (i = 0, 3, 6, ...) fails the status request; over all 1000 calls the live block
// count must end at zero.
TEST_F(Mac, NoBlockOutlivesManyCalls)
{
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0)
            platform.adapterAddress.reset();
        else
            platform.adapterAddress = std::array<BYTE, 6>{1, 2, 3, 4, 5, BYTE(i)};
        GetMacAddress(QStringLiteral("-"));
    }
    EXPECT_EQ(platform.liveBlocks, 0);
}

// Text comes only from exactly six bytes read from index zero; five, seven or none give null text,
// and so does a start of one.
TEST(MacFormat, OnlySixBytesFromIndexZeroAreAnAddress)
{
    const std::vector<BYTE> six = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    EXPECT_EQ(FormatMacAddress(six, QStringLiteral("-")), QStringLiteral("DE-AD-BE-EF-00-01"));
    const std::vector<BYTE> five = {1, 2, 3, 4, 5};
    const std::vector<BYTE> seven = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(FormatMacAddress(five, QStringLiteral("-")), QString());
    EXPECT_EQ(FormatMacAddress(seven, QStringLiteral("-")), QString());
    EXPECT_EQ(FormatMacAddress({}, QStringLiteral("-")), QString());
    EXPECT_EQ(FormatMacAddress(six, QStringLiteral("-"), 1), QString());
}

} // namespace
