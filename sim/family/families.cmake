# SPDX-License-Identifier: GPL-2.0-or-later
# The simulated chip's families, one folder each (docs/adding-a-family.md): <family>.h, the model
# rows in <family>_models.cpp, the machine, and a CMakeLists.txt for the machine's sources, its
# probe programs and its tests. The model rows are built with the chip itself (and with the
# cross-check, which includes this file); the rest only with the emulated core.
set(LPCSIM_FAMILIES lpc2xxx lpc43xx lpc17xx lpc11xx lpc8xx)
set(LPCSIM_FAMILY_MODEL_ROWS)
foreach(family ${LPCSIM_FAMILIES})
  list(APPEND LPCSIM_FAMILY_MODEL_ROWS ${CMAKE_CURRENT_LIST_DIR}/${family}/${family}_models.cpp)
endforeach()
