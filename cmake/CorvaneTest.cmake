# corvane_add_test(NAME SOURCES src... LIBRARIES lib... [AUDIO] [WINDOW_MANAGER]
#                  [TIMEOUT s] [SMALL_FS kib])
#
# One QtTest executable per test file, built by the normal build and run by
# ctest on the offscreen platform. AUDIO tests share the one null sink of the
# test sound server, so they take a resource lock and run one at a time.
# WINDOW_MANAGER tests run on the real X server instead (DISPLAY, with the
# openbox that `tools/test-env.sh --wm` starts) and fail when there is none;
# they share its keyboard focus and pointer, so they run one at a time too.
# SMALL_FS tests run on a tmpfs of that many KiB of their own
# (tools/with-small-fs.sh), found through CORVANE_SMALL_FS.
function(corvane_add_test name)
  cmake_parse_arguments(T "AUDIO;WINDOW_MANAGER" "TIMEOUT;SMALL_FS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_SMALL_FS)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tools/with-small-fs.sh ${T_SMALL_FS} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(T_WINDOW_MANAGER)
    # xcb only: without an X server the test must fail, not fall back.
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  set(env
    "${platform}"
    "QT_MEDIA_BACKEND=gstreamer"
    "CORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
    "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "CORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}"
    # How the test names itself in the test environment's record of the
    # sound server (which test stopped it, which found it gone).
    "CORVANE_TEST_NAME=${name}"
    # GStreamer, fontconfig and the X libraries keep caches for the whole
    # process; leak reports from them say nothing about this code.
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endif()
  # Tests that listen to the sound server time what they hear to the
  # millisecond: they run alone, so that other tests' processes do not
  # compete with the player and the sound server for the machine's cores.
  if(T_AUDIO)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(T_AUDIO AND T_WINDOW_MANAGER)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "sound_server;desktop" LABELS "audio;desktop")
  elseif(T_AUDIO)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK sound_server LABELS audio)
  elseif(T_WINDOW_MANAGER)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop LABELS desktop)
  endif()
endfunction()
