/*
 * Looks up a unit code's display text.
 */
#include "common/UnitNames.h"

namespace rm9 {

QString UnitName(unsigned unitCode)
{
    // Unsigned, so this one bound suffices.
    if (unitCode < UnitNames.size())
        return QString::fromLatin1(UnitNames[unitCode]);
    return QStringLiteral("[%1]").arg(unitCode);
}

}  // namespace rm9
