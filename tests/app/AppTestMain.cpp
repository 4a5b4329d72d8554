#include "app/Rm9Application.h"

#include <gmock/gmock.h>

// The main-window tests run inside the program's own application class, so
// that errors escaping a handler take the same road as in the program.
int main(int argc, char** argv)
{
    rm9::app::Rm9Application app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
