# What a flipped bit costs in a full-length crash journal, read by the real
# reader from a real file (figures; bench/journal-restore-figures.sh).
add_executable(rm9-journal-damage-figures ${CMAKE_CURRENT_LIST_DIR}/JournalDamageFigures.cpp)
target_link_libraries(rm9-journal-damage-figures PRIVATE rm9_journal)
