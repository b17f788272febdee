// SPDX-License-Identifier: MIT
// The list operations on their own, without a console.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "processor_node.h"

namespace {

// A head with records named r1, r2, ... whose speed is their index and
// whose price is a tenth of it; the whole list is destroyed with the fixture.
class ListTest : public ::testing::Test {
protected:
    void TearDown() override { ProcessorNode::destroyList(head); }

    // Appends on the last node, so that long lists take no quadratic walk.
    void addRecords(int count)
    {
        ProcessorNode* last = head;
        while (last->next != nullptr) {
            last = last->next;
        }
        for (int i = 1; i <= count; ++i) {
            ProcessorNode* record = last->append();
            last = record;
            ASSERT_NE(record, nullptr);
            const std::string name = "r" + std::to_string(i);
            std::memcpy(record->name, name.c_str(), name.size() + 1);
            record->speed = i;
            record->price = static_cast<float>(i) / 10.0F;
        }
    }

    std::string listing() const
    {
        std::ostringstream out;
        head->printFrom(0, out);
        return out.str();
    }

    // The names in list order, checking on the way that a.next is b exactly
    // when b.prev is a, and that the chain starts at a head.
    std::vector<std::string> namesCheckingLinks() const
    {
        EXPECT_EQ(head->prev, nullptr);
        std::vector<std::string> names;
        for (const ProcessorNode* node = head; node->next != nullptr; node = node->next) {
            EXPECT_EQ(node->next->prev, node) << "after " << names.size() << " records";
            names.emplace_back(node->next->name);
        }
        return names;
    }

    // What listing() writes for records of addRecords, r1 to r9, named in
    // list order: numbered from 1 whatever their names.
    static std::string listingOf(const std::vector<std::string>& names)
    {
        std::string lines;
        int ordinal = 0;
        for (const std::string& name : names) {
            const std::string index = name.substr(1);
            lines += "NO: " + std::to_string(++ordinal) + " | Naziv procesora: " + name +
                     " | Brzina procesora: " + index + " | Cena procesora: 0." + index + "\n";
        }
        return lines;
    }

    ProcessorNode* head = ProcessorNode::create(nullptr);
};

TEST_F(ListTest, NewNodeHasItsPredecessorAndEmptyFields)
{
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->prev, nullptr);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_STREQ(head->name, "");
    EXPECT_EQ(head->speed, 0);
    EXPECT_EQ(head->price, 0.0F);
}

TEST_F(ListTest, EmptyListListsNothing)
{
    EXPECT_EQ(listing(), "");
}

TEST_F(ListTest, AppendToEmptyListLinksBehindHead)
{
    ProcessorNode* record = head->append();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(head->next, record);
    EXPECT_EQ(record->prev, head);
    EXPECT_EQ(record->next, nullptr);
    std::memcpy(record->name, "P4", 3);
    record->speed = 800;
    record->price = 199.5F;
    EXPECT_EQ(listing(), "NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | Cena procesora: 199.5\n");
}

TEST_F(ListTest, AppendOnAnyNodeAddsAtTheEnd)
{
    addRecords(3);
    ProcessorNode* added = head->next->append();
    ASSERT_NE(added, nullptr);
    std::memcpy(added->name, "r4", 3);
    EXPECT_EQ(namesCheckingLinks(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
}

TEST_F(ListTest, ListingNumbersRecordsInOrder)
{
    addRecords(3);
    head->next->next->speed = -5;
    head->next->next->price = -12.25F;
    EXPECT_EQ(listing(),
              "NO: 1 | Naziv procesora: r1 | Brzina procesora: 1 | Cena procesora: 0.1\n"
              "NO: 2 | Naziv procesora: r2 | Brzina procesora: -5 | Cena procesora: -12.25\n"
              "NO: 3 | Naziv procesora: r3 | Brzina procesora: 3 | Cena procesora: 0.3\n");
}

TEST_F(ListTest, ListingFromARecordUsesTheOrdinalGiven)
{
    addRecords(2);
    std::ostringstream out;
    head->next->printFrom(7, out);
    EXPECT_EQ(out.str(),
              "NO: 7 | Naziv procesora: r1 | Brzina procesora: 1 | Cena procesora: 0.1\n"
              "NO: 8 | Naziv procesora: r2 | Brzina procesora: 2 | Cena procesora: 0.2\n");
}

TEST_F(ListTest, ListingShowsAtMostTheNameStorage)
{
    addRecords(1);
    std::memset(head->next->name, 'x', ProcessorNode::nameCapacity);  // no terminator at all
    const std::string line = listing();
    EXPECT_NE(line.find("Naziv procesora: " + std::string(ProcessorNode::nameCapacity, 'x') + " | "),
              std::string::npos);
}

struct DetachCase {
    int records;
    std::int32_t target;
    bool detaches;
    std::vector<std::string> namesAfter;
};

void PrintTo(const DetachCase& c, std::ostream* os)
{
    *os << c.records << " records, target " << c.target;
}

class DetachTest : public ListTest, public ::testing::WithParamInterface<DetachCase> {};

TEST_P(DetachTest, DetachesExactlyTheOrdinalAsked)
{
    const DetachCase& c = GetParam();
    addRecords(c.records);
    ProcessorNode* const first = head->next;
    ASSERT_NE(first, nullptr) << "the dialogue never detaches from an empty list";
    ProcessorNode* const detached = first->detachAt(1, c.target);
    EXPECT_EQ(namesCheckingLinks(), c.namesAfter);
    EXPECT_EQ(listing(), listingOf(c.namesAfter)) << "the records behind are renumbered";
    if (c.detaches) {
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(std::string(detached->name), "r" + std::to_string(c.target));
        // Its own links still point where they did.
        EXPECT_NE(detached->prev, nullptr);
        EXPECT_EQ(detached->next == nullptr, c.target == c.records);
        ProcessorNode::destroy(detached);
    } else {
        EXPECT_EQ(detached, nullptr);
    }
    // The list stays usable: a record added now goes last.
    ASSERT_NE(head->append(), nullptr);
    std::vector<std::string> namesWithAdded = c.namesAfter;
    namesWithAdded.emplace_back("");
    EXPECT_EQ(namesCheckingLinks(), namesWithAdded);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DetachTest,
    ::testing::Values(DetachCase{1, 1, true, {}},
                      DetachCase{3, 1, true, {"r2", "r3"}},
                      DetachCase{3, 2, true, {"r1", "r3"}},
                      DetachCase{3, 3, true, {"r1", "r2"}},
                      DetachCase{2, 2, true, {"r1"}},
                      DetachCase{3, 0, false, {"r1", "r2", "r3"}},
                      DetachCase{3, -1, false, {"r1", "r2", "r3"}},
                      DetachCase{3, INT_MIN, false, {"r1", "r2", "r3"}},
                      DetachCase{3, 4, false, {"r1", "r2", "r3"}},
                      DetachCase{3, INT_MAX, false, {"r1", "r2", "r3"}}));
// clang-format on

// Beyond the table, which detaches behind the head: the head itself.
TEST_F(ListTest, DetachingTheNodeItIsCalledOnLeavesItsSuccessorFirst)
{
    // The one node without a predecessor, found at the ordinal it is given:
    // the record behind it starts a chain of its own.
    addRecords(2);
    ProcessorNode* const oldHead = head;
    ProcessorNode* const first = head->next;
    EXPECT_EQ(oldHead->detachAt(0, 0), oldHead);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(oldHead->next, first) << "the detached node keeps its own links";
    head = first;
    ProcessorNode::destroy(oldHead);
    EXPECT_EQ(namesCheckingLinks(), std::vector<std::string>{"r2"});
}

// Beyond the table, which counts from 1: ordinals that pass the largest one.
TEST_F(ListTest, OrdinalsWrapInsteadOfOverflowing)
{
    addRecords(2);
    std::ostringstream out;
    head->next->printFrom(INT_MAX, out);
    EXPECT_NE(out.str().find("NO: -2147483648 | Naziv procesora: r2"), std::string::npos);
    ProcessorNode* detached = head->next->detachAt(INT_MAX, INT_MIN);
    ASSERT_NE(detached, nullptr);
    EXPECT_STREQ(detached->name, "r2");
    ProcessorNode::destroy(detached);
}

TEST_F(ListTest, RecordsAddedInTurnLieSideBySide)
{
    // The walk of every append follows the chain; kept compact, it stays
    // in the caches far longer.
    addRecords(100);
    for (const ProcessorNode* node = head->next; node->next != nullptr; node = node->next) {
        ASSERT_EQ(reinterpret_cast<const char*>(node->next) - reinterpret_cast<const char*>(node),
                  static_cast<std::ptrdiff_t>(sizeof(ProcessorNode)));
        ASSERT_GE(node->next->name - node->name, static_cast<std::ptrdiff_t>(ProcessorNode::nameCapacity))
            << "each name has all its storage to itself";
    }
}

TEST_F(ListTest, DeletedRecordsStorageIsReusedAsANewEmptyRecord)
{
    addRecords(3);
    ProcessorNode* const second = head->next->next;
    char* const secondName = second->name;
    std::memset(second->name, 'x', ProcessorNode::nameCapacity);
    ProcessorNode::destroy(head->next->detachAt(1, 2));
    ProcessorNode* const added = head->append();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, second);
    EXPECT_EQ(added->name, secondName);
    EXPECT_STREQ(added->name, "") << "a new record's name is empty, whatever its storage held";
    EXPECT_EQ(added->speed, 0);
    EXPECT_EQ(added->price, 0.0F);
    EXPECT_EQ(added->prev, head->next->next);
    EXPECT_EQ(added->next, nullptr);
    EXPECT_EQ(namesCheckingLinks(), (std::vector<std::string>{"r1", "r3", ""}));
}

TEST_F(ListTest, LongListIsDestroyedWhole)
{
    // Under the sanitizers and the memory checker this proves every node is
    // freed exactly once; the stack-limited session proves no recursion.
    addRecords(100'000);
    ProcessorNode::destroyList(head);
    head = nullptr;
}

}  // namespace
