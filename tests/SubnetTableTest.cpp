// The subnet mask taken from the address table through the scripted
// platform: the mask of the interface holding the shown address, the class
// guess when none holds it or the table cannot be had, and the message loop
// let in at the same places either way.
#include "Fixture.h"
#include "TurnCounter.h"

#include "lookups/Subnet.h"

#include <functional>
#include <ostream>

namespace {

using Row = ScriptedBackend::AddressRow;

// One row of the table: the name gtest prints for it, the address put in ipa, a setup run on the
// fixture's platform, and the expected outcome.
struct TableCase {
    const char* what;
    const char* ip;
    std::function<void(ScriptedBackend&)> platform;
    QString mask; // what both labels show
    int turns;    // turns of the message loop during sbm
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.what;
}

class SubnetTable : public MonitorTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(SubnetTable, MaskOfTheInterfaceHoldingTheAddressElseTheGuess)
{
    const TableCase& c = GetParam();
    Form1& main = Start();
    // The case's rows and injected results are set before the address is shown and sbm runs.
    c.platform(platform);
    main.ipa->Caption(QString::fromLatin1(c.ip));
    // Marker texts that sbm must overwrite; the one on sb also tells whether a turn of the loop
    // ran after the mask was shown there.
    details::Instance().sb->Caption(QStringLiteral("(previous)"));
    main.sbm->Caption(QStringLiteral("(old)"));

    TurnCounter counter;
    QStringList seenAtTurns;
    // Each turn records what sb shows at that moment; the loop below requires the marker every
    // time, so every turn came before sb was written.
    counter.onTurn = [&] { seenAtTurns << details::Instance().sb->text(); };
    Subnet.sbm();

    EXPECT_EQ(main.sbm->text(), c.mask);
    EXPECT_EQ(details::Instance().sb->text(), c.mask);
    EXPECT_EQ(counter.turns, c.turns);
    for (const QString& seen : seenAtTurns)
        EXPECT_EQ(seen, QStringLiteral("(previous)")) << "a turn came after the mask was shown";
}

const Row Held20{QStringLiteral("10.20.30.40"), QStringLiteral("255.255.240.0")};

INSTANTIATE_TEST_SUITE_P(
    Tables, SubnetTable,
    ::testing::Values(
        TableCase{
            "held, after an address it begins with", "10.20.30.40",
            [](ScriptedBackend& p) {
                // The first row's text is a prefix of the shown address; expecting the /20 mask
                // shows rows are matched on the whole address.
                p.addressRows = {{QStringLiteral("10.20.30.4"), QStringLiteral("255.255.255.0")}, Held20};
            },
            QStringLiteral("255.255.240.0"), 1},
        TableCase{"held above the class ranges", "198.18.7.127",
                  [](ScriptedBackend& p) {
                      p.addressRows = {{QStringLiteral("198.18.7.127"), QStringLiteral("255.255.255.0")}};
                  },
                  QStringLiteral("255.255.255.0"), 2},
        TableCase{"held by an interface down and one up", "10.1.1.1",
                  [](ScriptedBackend& p) {
                      // The same address on two interfaces, the first flagged disconnected: the
                      // expected mask is the second row's, so the disconnected row is passed over.
                      p.addressRows = {{QStringLiteral("10.1.1.1"), QStringLiteral("255.255.0.0"), 3,
                                        MIB_IPADDR_PRIMARY | MIB_IPADDR_DISCONNECTED},
                                       {QStringLiteral("10.1.1.1"), QStringLiteral("255.255.255.252"), 4}};
                  },
                  QStringLiteral("255.255.255.252"), 1},
        TableCase{"held by none", "10.20.30.40",
                  [](ScriptedBackend& p) {
                      p.addressRows = {{QStringLiteral("10.20.30.41"), QStringLiteral("255.255.240.0")}};
                  },
                  QStringLiteral("255.0.0.0"), 1},
        TableCase{"a probe that fails", "10.20.30.40",
                  [](ScriptedBackend& p) {
                      p.addressRows = {Held20};
                      p.addressProbeResult = ERROR_NOT_SUPPORTED;
                  },
                  QStringLiteral("255.0.0.0"), 1},
        TableCase{"a fill that fails", "10.20.30.40",
                  [](ScriptedBackend& p) {
                      p.addressRows = {Held20};
                      p.addressFillResult = ERROR_NOT_SUPPORTED;
                  },
                  QStringLiteral("255.0.0.0"), 1},
        TableCase{"a count beyond the rows", "10.20.30.40",
                  [](ScriptedBackend& p) {
                      p.addressRows = {{QStringLiteral("10.9.9.9"), QStringLiteral("255.255.255.0")}};
                      // The fill claims 100000 rows while writing one, and that one does not hold
                      // the address; the expected result is still the guess.
                      p.addressCount = 100000;
                  },
                  QStringLiteral("255.0.0.0"), 1}));

} // namespace
