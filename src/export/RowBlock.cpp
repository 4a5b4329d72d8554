// Export rows in the compact form that goes from the reading thread to the
// formatting ones.
#include "export/RowBlock.h"

#include <algorithm>

namespace rm9::dataexport {

void RowBlock::Clear()
{
    // The tape keeps its size; used_ alone marks what is valid, and bytes beyond it are left over.
    used_ = 0;
    texts_.clear();
    rows_ = 0;
}

void RowBlock::Add(const std::vector<Cell>& cells)
{
    // Makes room for the worst case up front, so the writes below need no checks: two cells ask
    // for 2 * 13 + 1 = 27 bytes. The write position is taken after the resize, which may move the
    // tape.
    const qsizetype room = kCellRoom * static_cast<qsizetype>(cells.size()) + 1;
    if (static_cast<qsizetype>(tape_.size()) < used_ + room)
        tape_.resize(static_cast<size_t>(std::max(2 * (used_ + room), qsizetype(4096))));
    char* at = tape_.data() + used_;
    for (const Cell& cell : cells) {
        switch (cell.kind) {
        case Cell::Kind::Empty:
            *at++ = kEmpty;
            break;
        case Cell::Kind::Number:
            *at++ = kNumber;
            at = Put(at, cell.number);
            break;
        case Cell::Kind::Time:
            *at++ = kTime;
            at = Put(at, cell.msecsSinceEpoch);
            at = Put(at, static_cast<qint32>(cell.offsetSeconds));
            break;
        case Cell::Kind::Text:
            *at++ = kText;
            at = Put(at, static_cast<qint32>(texts_.size()));
            texts_.push_back(cell.text);
            break;
        }
    }
    *at++ = kRowEnd;
    used_ = at - tape_.data();
    ++rows_;
}

RowBlock::Tag RowBlock::Reader::Next(double& number, qint64& ms, qint32& offset, const QString*& text)
{
    // No bound is tested here, so the caller checks AtEnd first. Outputs that do not belong to the
    // tag keep their old values.
    const Tag tag = static_cast<Tag>(*at_++);
    switch (tag) {
    case kNumber:
        number = Take<double>();
        break;
    case kTime:
        ms = Take<qint64>();
        offset = Take<qint32>();
        break;
    case kText:
        // Points into the block's own list, so it holds until the block is cleared or added to.
        text = &block_.texts_[static_cast<size_t>(Take<qint32>())];
        break;
    case kEmpty:
    case kRowEnd:
        break;
    }
    return tag;
}

}  // namespace rm9::dataexport
