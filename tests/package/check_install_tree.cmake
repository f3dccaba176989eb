# The install tree works on its own: installed into a temporary prefix, orvex-cli simulates a
# survey and renders a section with the renderer it finds in the installed layout (nothing of the
# build tree is beside the installed programs), and every file a desktop needs is in place.
# -DBUILD=<build folder>
set(tmp /tmp)
if(DEFINED ENV{TMPDIR})
  set(tmp $ENV{TMPDIR})
endif()
string(RANDOM LENGTH 10 tag)
set(prefix ${tmp}/orvex-install-${tag})
set(work ${prefix}/work)
file(REMOVE_RECURSE ${prefix})
# Every program runs in a folder of the test's own: orvex keeps its settings where it starts.
file(MAKE_DIRECTORY ${work})

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${work} TIMEOUT 120)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${prefix})
    message(FATAL_ERROR "${ARGV} ended with ${status}:\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
set(missing "")
foreach(file bin/orvex bin/orvex-cli libexec/orvex/surfer/Surfer
             libexec/orvex/surfer/Scripter/Scripter share/applications/orvex.desktop
             share/mime/packages/orvex.xml share/icons/hicolor/scalable/apps/orvex.svg
             share/icons/hicolor/48x48/apps/orvex.png share/icons/hicolor/256x256/apps/orvex.png
             share/man/man1/orvex.1.gz share/man/man1/orvex-cli.1.gz
             share/bash-completion/completions/orvex-cli)
  if(NOT EXISTS ${prefix}/${file})
    string(APPEND missing " ${file}")
  endif()
endforeach()
file(GLOB stray ${prefix}/bin/*)
list(LENGTH stray programs)
if(missing OR NOT programs EQUAL 2)
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "install tree: missing${missing}; bin holds ${stray}")
endif()

run(${prefix}/bin/orvex-cli simulate ${work}/demo.prj --lines 1 --points 12 --seed 3)
run(${prefix}/bin/orvex-cli section roof-floor ${work}/demo.prj --line 1 --gate-start 1000
    --gate-end 10000 --gate-count 12 --depth-coef 0.0632 --render)
# The report of the line, drawn by the installed renderer, without a display.
run(${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    ${prefix}/bin/orvex-cli report ${work}/demo.prj --line 1 --gate-start 1000 --gate-end 10000
    --gate-count 12 --layers 12 --depth-coef 0.0632 --ramp-us 0 -o ${work}/report.pdf)
file(READ ${work}/report.pdf pdf LIMIT 5 HEX)
if(NOT pdf STREQUAL "255044462d") # %PDF-
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "the installed orvex-cli report wrote no PDF: ${pdf}")
endif()
# The desktop program starts from the install tree and loads the project.
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ORVEX_QUIT_AFTER_LOAD=1
    ${prefix}/bin/orvex ${work}/demo.prj)
file(GLOB images ${work}/*.png)
list(LENGTH images count)
if(NOT count EQUAL 1)
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "the installed renderer drew ${count} images: ${images}")
endif()
file(READ ${images} magic LIMIT 8 HEX)
file(REMOVE_RECURSE ${prefix})
if(NOT magic STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the section image is no PNG: ${magic}")
endif()
