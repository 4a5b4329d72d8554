# The system half of tests/support/TestFiles.h, for the tests' SOURCES.
rm9_platform_files(RM9_TEST_FILES_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/TestFiles)
