// This machine's network interfaces as rows of the interface table, read from
// the kernel through rtnetlink on sockets kept open between reads.
#pragma once

#include "platform/IpHlpApi.h"

#include <memory>
#include <vector>

class LinkTable {
public:
    LinkTable();
    ~LinkTable();
    LinkTable(const LinkTable&) = delete;
    LinkTable& operator=(const LinkTable&) = delete;

    // Replaces `rows` with one row per interface, in the kernel's order, with
    // the counters of this moment, and `wide` with the same interfaces' octet
    // counters at 64 bits, each with the life of its interface (`wide` is left
    // empty when the kernel gave only 32-bit counters). A read that cannot
    // complete leaves both as they were, so a caller that passes the same
    // vectors every time keeps its previous table for that read: so when the
    // interfaces keep changing while the kernel lists them, or when the kernel
    // stops answering for a moment after earlier reads completed. False only
    // when the kernel cannot answer at all: it refuses the request, or fails
    // before any read of the table has completed.
    bool Read(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
