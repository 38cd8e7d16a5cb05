# One warning set for every target of ours; third-party headers come in as SYSTEM.
add_library(tq_warnings INTERFACE)
target_compile_options(tq_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
  $<$<BOOL:${TQ_WERROR}>:-Werror>)
