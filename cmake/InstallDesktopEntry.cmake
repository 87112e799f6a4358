# Run by `cmake --install` after the program's files: bin/tallyvane as a relative link to the
# program, and the desktop entry with Exec and TryExec at the program's installed path, so a
# launcher starts it from a prefix that is not on PATH too. Paths come from the install(CODE) before.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/${TALLYVANE_BINDIR}")
file(RELATIVE_PATH target "${root}/${TALLYVANE_BINDIR}" "${root}/${TALLYVANE_PROGRAM_DIR}/tallyvane")
file(CREATE_LINK "${target}" "${root}/${TALLYVANE_BINDIR}/tallyvane" SYMBOLIC)
message(STATUS "Installing: ${root}/${TALLYVANE_BINDIR}/tallyvane -> ${target}")

file(READ "${TALLYVANE_DESKTOP_TEMPLATE}" entry)
set(program "${CMAKE_INSTALL_PREFIX}/${TALLYVANE_BINDIR}/tallyvane")
string(REPLACE "Exec=tallyvane" "TryExec=${program}\nExec=${program}" entry "${entry}")
file(MAKE_DIRECTORY "${root}/${TALLYVANE_DATADIR}/applications")
file(WRITE "${root}/${TALLYVANE_DATADIR}/applications/tallyvane.desktop" "${entry}")
message(STATUS "Installing: ${root}/${TALLYVANE_DATADIR}/applications/tallyvane.desktop")
