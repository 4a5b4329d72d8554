/*
 * Shows a CommandError by its stored QString, since its UTF-8 what() could garble as local 8-bit
 * text.
 */
#include "common/Errors.h"

namespace rm9 {

QString ErrorText(const std::exception& e)
{
    if (const auto* command = dynamic_cast<const CommandError*>(&e))
        return command->Text();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace rm9
