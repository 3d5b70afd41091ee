#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// One of the XML parser's hash tables of names, filled as the parser fills it: the parser's own
// hash of each name, its first number of buckets and its growth. It holds only the hashes, and
// tells how many names the bucket of each new one holds, which is how many names a lookup there
// compares.
class ParserHashTable {
public:
    enum class Growth : std::uint8_t {
        // At three quarters full, to twice the buckets and one: single-key tables and string pools.
        Doubling,
        // At four names a bucket, to eight times the buckets and one: tables of two keys.
        Octupling,
    };

    ParserHashTable(std::size_t buckets, Growth growth);

    // Files a name the table does not hold yet; answers how many names its bucket holds now.
    std::size_t add(std::u16string_view name);
    // Empties the table and keeps its buckets, as the parser does.
    void clear();
    // Back to the buckets it was made with.
    void reset();
    std::size_t size() const { return hashes_.size(); }

    // The parser's hash of a name before it is reduced to a bucket (XMLString::hash).
    static std::uint64_t hashOf(std::u16string_view name);

private:
    void grow();

    std::size_t firstBuckets_;
    std::size_t buckets_;
    Growth growth_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> perBucket_;
};
