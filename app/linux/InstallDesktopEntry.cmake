# Writes the desktop entry into the prefix being installed, its Exec line
# naming the installed program by its path, so that the desktop finds it
# whatever the PATH holds. Run by `cmake --install` with
#   KVARN_DESKTOP_TEMPLATE  app/linux/arn.desktop.in
#   KVARN_PROGRAM           the program's path inside the prefix (lib/arn/arn)

set(program "${CMAKE_INSTALL_PREFIX}/${KVARN_PROGRAM}")
# A quoted argument of the Exec key: the quote, the backquote, the dollar
# and the backslash escaped by a backslash; then the escapes of a string
# value (the backslash doubled) and the percent sign of the field codes.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(KVARN_EXEC "\"${exec}\"")

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/arn.desktop")
configure_file("${KVARN_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
