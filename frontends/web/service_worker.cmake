# Writes the page's service worker: the template with the site's files and their version,
# a hash of their contents, so that a build that changes any of them is a new worker.
#   cmake -DSITE=FOLDER -DFILES="index.html;tarnwick.js;..." -DTEMPLATE=service_worker.js.in
#         -DOUTPUT=FOLDER/service-worker.js -P service_worker.cmake
# index.html is kept as "./", the address the page is opened at.
foreach(name SITE FILES TEMPLATE OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "service_worker.cmake: ${name} is not given")
  endif()
endforeach()

set(hashes "")
set(listed "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${SITE}/${file}")
    message(FATAL_ERROR "service_worker.cmake: the site has no ${file}")
  endif()
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
  if(file STREQUAL "index.html")
    set(file "./")
  endif()
  if(NOT listed STREQUAL "")
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "\"${file}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 20 TARNWICK_WEB_VERSION)
set(TARNWICK_WEB_FILES "${listed}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
