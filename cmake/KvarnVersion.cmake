# Embeds the project's four-part version in an executable as an ELF note,
# which TVeskFileUtils::GetExeVersion reads back from the file itself.
set(KVARN_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/VersionNote.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in ${KVARN_VERSION_NOTE_SOURCE} @ONLY)

function(kvarn_embed_version target)
  target_sources(${target} PRIVATE ${KVARN_VERSION_NOTE_SOURCE})
endfunction()
