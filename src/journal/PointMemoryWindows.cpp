// Room for a journal's recovered points on Windows (MakeRoom in BlockDecode.h):
// large pages there need a privilege the program does not have, so plain
// memory.
#include "journal/BlockDecode.h"

namespace rm9::journal {

void MakeRoom(std::vector<channels::Point>& points, size_t count)
{
    points.clear();
    points.resize(count);
}

}  // namespace rm9::journal
