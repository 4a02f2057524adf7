// The subnet mask look-up driven through the scripted platform: the class
// mask of the first number, and the message loop let in while it runs.
#include "Lookups.h"
#include "TurnCounter.h"

#include "lookups/Subnet.h"

#include <ostream>

namespace {

// ------------------------------------------------------------ subnet mask

const QString Blanks = QStringLiteral("       ");
// Written into the details field before a look-up, so a test can tell whether the look-up touched
// it.
const QString Unchanged = QStringLiteral("(previous)");

// One row of the table: the address typed into ipa and what sbm must leave behind.
struct MaskCase {
    const char* ip;
    QString mask;   // what Form1.sbm shows
    QString detail; // what details.sb shows
    int turns;      // turns of the message loop during sbm
};

// Lets GoogleTest name a failing row by its address alone.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << '"' << c.ip << '"';
}

class SubnetMask : public Lookups, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SubnetMask, ClassMaskOfTheFirstNumber)
{
    const MaskCase& c = GetParam();
    Form1& main = Start();
    main.ipa->Caption(QString::fromLatin1(c.ip)); // runs its own look-up first
    // The details field and the mask field get known values, so each one's final text shows
    // whether sbm wrote it.
    details::Instance().sb->Caption(Unchanged);
    main.sbm->Caption(QStringLiteral("(old)"));

    TurnCounter counter;
    // Every turn comes before the mask is shown.
    QStringList seenAtTurns;
    // Records the details field at each turn, to prove that it changes only after the last turn.
    counter.onTurn = [&] { seenAtTurns << details::Instance().sb->text(); };
    Subnet.sbm();

    EXPECT_EQ(main.sbm->text(), c.mask);
    EXPECT_EQ(details::Instance().sb->text(), c.detail);
    EXPECT_EQ(counter.turns, c.turns);
    for (const QString& seen : seenAtTurns)
        EXPECT_EQ(seen, Unchanged);
    EXPECT_EQ(Subnet.IPText, QString::fromLatin1(c.ip).trimmed());
}

INSTANTIATE_TEST_SUITE_P(Addresses, SubnetMask,
                         ::testing::Values(MaskCase{"10.0.0.1", "255.0.0.0", "255.0.0.0", 1},
                                           MaskCase{"127.0.0.1", "255.0.0.0", "255.0.0.0", 2},
                                           MaskCase{"150.1.2.3", "255.0.0.0", "255.0.0.0", 2},
                                           MaskCase{"171.5.5.5", "255.0.0.0", "255.0.0.0", 2},
                                           MaskCase{"172.16.0.1", "255.255.0.0", "255.255.0.0", 2},
                                           MaskCase{"191.255.0.1", "255.255.0.0", "255.255.0.0", 2},
                                           MaskCase{"192.168.1.10", "255.255.255.0", "255.255.255.0", 2},
                                           MaskCase{"193.1.1.1", Blanks, Unchanged, 1},
                                           MaskCase{"224.0.0.1", Blanks, Unchanged, 1},
                                           MaskCase{"1.2.3.4", "255.0.0.0", "255.0.0.0", 2},
                                           MaskCase{"  10.0.0.1", "255.0.0.0", "255.0.0.0", 1},
                                           MaskCase{"9", "255.0.0.0", "255.0.0.0", 2},
                                           MaskCase{"", Blanks, Unchanged, 0},
                                           MaskCase{"abc", Blanks, Unchanged, 0},
                                           MaskCase{"ab", Blanks, Unchanged, 0}));

// The queued call runs during the outer sbm's turn, changing the address and running a second sbm
// to the end. The outer sbm then reads the shared FirstNumberText again and shows the mask for 10,
// not for 192.
TEST_F(Lookups, SubnetReadsTheFirstNumberAgainAfterItsTurn)
{
    Form1& main = Start();
    main.ipa->Caption(QStringLiteral("192.168.1.10"));
    // While the outer look-up lets the loop turn, another one reads a new
    // address; the outer one goes on with the first number now held.
    bool nested = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            nested = true;
            main.ipa->Caption(QStringLiteral("10.0.0.1"));
            Subnet.sbm();
        },
        Qt::QueuedConnection);
    Subnet.sbm();
    EXPECT_TRUE(nested);
    EXPECT_EQ(Subnet.FirstNumberText, QStringLiteral("10"));
    EXPECT_EQ(main.sbm->text(), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(details::Instance().sb->text(), QStringLiteral("255.0.0.0"));
}

// The queued call replaces the held first number with "ab" during the turn; sbm then shows blanks
// and leaves the details field alone.
TEST_F(Lookups, SubnetGivesUpWhenTheNumberTurnsIntoText)
{
    Form1& main = Start();
    main.ipa->Caption(QStringLiteral("192.168.1.10"));
    details::Instance().sb->Caption(Unchanged);
    QMetaObject::invokeMethod(
        qApp, [] { Subnet.FirstNumberText = QStringLiteral("ab"); }, Qt::QueuedConnection);
    Subnet.sbm();
    EXPECT_EQ(main.sbm->text(), Blanks);
    EXPECT_EQ(details::Instance().sb->text(), Unchanged);
}

// GetTotalComp shows its third argument in both windows after one turn, whatever its first two
// arguments are.
TEST_F(Lookups, TotalCompShowsTheMaskInBothWindowsWhateverTheBits)
{
    Form1& main = Start();
    TurnCounter counter;
    Subnet.GetTotalComp(99, QStringLiteral("Z"), QStringLiteral("255.255.255.128"));
    EXPECT_EQ(counter.turns, 1);
    EXPECT_EQ(main.sbm->text(), QStringLiteral("255.255.255.128"));
    EXPECT_EQ(details::Instance().sb->text(), QStringLiteral("255.255.255.128"));
}

} // namespace
