# Writes site-version.json for the page's service worker (offline.js.in): each of the site's files
# with its SHA-256, and the version they make together, a digest of that list, so that a site
# built again from the same sources is the same version.
#   cmake -DSITE=FOLDER -DFILES="NAME|NAME|..." -DOUTPUT=FILE -P siteVersion.cmake
string(REPLACE "|" ";" names "${FILES}")
set(entries)
set(summary "")
foreach(name IN LISTS names)
  file(SHA256 "${SITE}/${name}" sum)
  list(APPEND entries "    \"${name}\": \"${sum}\"")
  string(APPEND summary "${name} ${sum}\n")
endforeach()
string(SHA256 version "${summary}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN entries ",\n" files)
file(WRITE "${OUTPUT}.partial" "{\n  \"version\": \"${version}\",\n  \"files\": {\n${files}\n  }\n}\n")
file(RENAME "${OUTPUT}.partial" "${OUTPUT}")
