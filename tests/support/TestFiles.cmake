# The system half of tests/support/TestFiles.h, for the tests' SOURCES.
if(WIN32)
  set(RM9_TEST_FILES_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/TestFilesWindows.cpp)
else()
  set(RM9_TEST_FILES_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/TestFilesPosix.cpp)
endif()
