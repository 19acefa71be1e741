# Writes the guide's page: TEMPLATE with the HTML that cmark-gfm (CMARK_GFM)
# makes of SOURCE in place of @BODY@, to OUTPUT. The page is the whole guide
# in one file, so that it opens whole from inside a zip or copied alone:
# - every picture the source shows (a PNG beside SOURCE) is in the page as a
#   data URI, its bytes in base64 (BASE64, coreutils' base64);
# - every heading has an id, its text in lower case with each run of other
#   characters than letters and digits as one "-" ("Als schrijven mislukt":
#   als-schrijven-mislukt; a second heading of the same text gets "-2");
# - every reference "zie *Heading*" (or "Zie") links to its heading.
# A picture that is not there, or a reference to no heading, fails the build.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMARK_GFM} --extension table --to html ${SOURCE}
                OUTPUT_VARIABLE body COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(source_folder ${SOURCE} DIRECTORY)

# The id of a heading or of a reference to one, made of its text as shown.
function(guide_id text out)
    string(REGEX REPLACE "<[^>]*>" "" text "${text}")
    string(REGEX REPLACE "&[a-z]+;" " " text "${text}")
    string(TOLOWER "${text}" text)
    foreach(pair "à:a" "á:a" "ä:a" "â:a" "è:e" "é:e" "ë:e" "ê:e" "ì:i" "í:i" "ï:i" "î:i" "ò:o" "ó:o" "ö:o" "ô:o"
                 "ù:u" "ú:u" "ü:u" "û:u" "ç:c" "ñ:n" "À:a" "É:e" "È:e" "Ë:e" "Ï:i" "Ö:o" "Ü:u")
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 accented)
        list(GET pair 1 plain)
        string(REPLACE "${accented}" "${plain}" text "${text}")
    endforeach()
    string(REGEX REPLACE "[^a-z0-9]+" "-" text "${text}")
    string(REGEX REPLACE "^-+|-+$" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The pictures, in the page.
string(REGEX MATCHALL "<img src=\"[^\"]*\"" pictures "${body}")
list(REMOVE_DUPLICATES pictures)
foreach(picture IN LISTS pictures)
    string(REGEX REPLACE "^<img src=\"(.*)\"$" "\\1" name "${picture}")
    if(NOT name MATCHES "^[A-Za-z0-9_-]+\\.png$" OR NOT EXISTS ${source_folder}/${name})
        message(FATAL_ERROR "${SOURCE} shows a picture that is no PNG beside it: ${name}")
    endif()
    execute_process(COMMAND ${BASE64} -w 0 ${source_folder}/${name}
                    OUTPUT_VARIABLE data COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${data}" data)
    string(REPLACE "${picture}" "<img src=\"data:image/png;base64,${data}\"" body "${body}")
endforeach()

# The headings, each with its id.
set(ids)
string(REGEX MATCHALL "<h[1-6]>[^\n]*</h[1-6]>" headings "${body}")
foreach(heading IN LISTS headings)
    guide_id("${heading}" id)
    set(unique ${id})
    set(n 1)
    while(unique IN_LIST ids)
        math(EXPR n "${n} + 1")
        set(unique ${id}-${n})
    endwhile()
    list(APPEND ids ${unique})
    # This one, not an earlier one of the same text: each is the first left without an id.
    string(FIND "${body}" "${heading}" at)
    string(SUBSTRING "${body}" 0 ${at} before)
    string(SUBSTRING "${body}" ${at} -1 after)
    string(REGEX REPLACE "^<h([1-6])>" "<h\\1 id=\"${unique}\">" after "${after}")
    set(body "${before}${after}")
endforeach()

# The references, each a link to its heading.
string(REGEX MATCHALL "[Zz]ie[ \n]+<em>[^<]*</em>" references "${body}")
list(REMOVE_DUPLICATES references)
foreach(reference IN LISTS references)
    string(REGEX REPLACE "^[Zz]ie[ \n]+<em>(.*)</em>$" "\\1" named "${reference}")
    guide_id("${named}" id)
    if(NOT id IN_LIST ids)
        message(FATAL_ERROR "${SOURCE} refers to a part it does not have: ${named}")
    endif()
    string(REGEX REPLACE "<em>" "<a href=\"#${id}\"><em>" linked "${reference}")
    string(REPLACE "${reference}" "${linked}</a>" body "${body}")
endforeach()

file(READ ${TEMPLATE} page)
string(REPLACE "@BODY@" "${body}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
