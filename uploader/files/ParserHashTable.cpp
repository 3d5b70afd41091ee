/*
 * Counts the names in each bucket while keeping just their 64-bit hashes, from which growing
 * recounts the buckets and clearing finds those to zero.
 */
#include "files/ParserHashTable.h"

ParserHashTable::ParserHashTable(std::size_t buckets, Growth growth)
    : firstBuckets_(buckets), buckets_(buckets), growth_(growth), perBucket_(buckets) {}

// Unsigned arithmetic wraps past 64 bits; "ab" gives 97 * 38 + 98 = 3784.
std::uint64_t ParserHashTable::hashOf(std::u16string_view name) {
    if (name.empty())
        return 0;
    std::uint64_t hash = name[0];
    for (std::size_t i = 1; i < name.size(); ++i)
        hash = hash * 38 + (hash >> 24) + name[i];
    return hash;
}

// The parser grows a table before it files the name that finds it full.
std::size_t ParserHashTable::add(std::u16string_view name) {
    // With Doubling, 17 buckets are full at 12 names, so the 13th first grows the table to 35.
    const std::size_t full = growth_ == Growth::Doubling ? buckets_ * 3 / 4 : buckets_ * 4;
    if (hashes_.size() >= full)
        grow();
    const std::uint64_t hash = hashOf(name);
    hashes_.push_back(hash);
    return ++perBucket_[hash % buckets_];
}

void ParserHashTable::clear() {
    // Visits just the buckets in use, so the hashes must go last.
    for (const std::uint64_t hash : hashes_)
        perBucket_[hash % buckets_] = 0;
    hashes_.clear();
}

void ParserHashTable::reset() {
    hashes_.clear();
    buckets_ = firstBuckets_;
    perBucket_.assign(buckets_, 0);
}

void ParserHashTable::grow() {
    buckets_ = growth_ == Growth::Doubling ? buckets_ * 2 + 1 : buckets_ * 8 + 1;
    perBucket_.assign(buckets_, 0);
    for (const std::uint64_t hash : hashes_)
        ++perBucket_[hash % buckets_];
}
