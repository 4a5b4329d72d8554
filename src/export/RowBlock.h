#pragma once

// A block of export rows in a compact form of their own, so that rows read
// on one thread can be formatted on another: each cell a tag byte and its
// value's bytes, a text cell an index into the block's texts (shared, not
// copied), and a tag at each row's end. Made and read without an allocation
// a cell.

#include "export/ExportRows.h"

#include <QString>

#include <cstring>
#include <vector>

namespace rm9::dataexport {

class RowBlock {
public:
    enum Tag : char { kEmpty, kNumber, kTime, kText, kRowEnd };

    // Empties the block and keeps its memory.
    void Clear();
    void Add(const std::vector<Cell>& cells);
    qsizetype Rows() const { return rows_; }
    // The bytes held: what the block costs in memory.
    qsizetype Bytes() const { return used_; }

    // Goes over the cells in order: `cell` gets each cell's tag and value
    // (Text: `text`), with kRowEnd after each row's last cell.
    class Reader {
    public:
        explicit Reader(const RowBlock& block) : block_(block), at_(block.tape_.data()), end_(at_ + block.used_) {}
        bool AtEnd() const { return at_ == end_; }
        Tag Next(double& number, qint64& ms, qint32& offset, const QString*& text);

    private:
        template <class T>
        T Take()
        {
            T value;
            std::memcpy(&value, at_, sizeof value);
            at_ += sizeof value;
            return value;
        }
        const RowBlock& block_;
        const char* at_;
        const char* end_;
    };

private:
    // The most bytes a cell takes: a tag, an instant and an offset.
    static constexpr qsizetype kCellRoom = 1 + sizeof(qint64) + sizeof(qint32);

    template <class T>
    char* Put(char* at, T value)
    {
        std::memcpy(at, &value, sizeof value);
        return at + sizeof value;
    }

    std::vector<char> tape_;
    qsizetype used_ = 0;
    std::vector<QString> texts_;
    qsizetype rows_ = 0;
};

}  // namespace rm9::dataexport
