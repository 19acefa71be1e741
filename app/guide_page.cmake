# Writes the guide's page: TEMPLATE with the HTML that cmark-gfm (CMARK_GFM)
# makes of SOURCE in place of @BODY@, to OUTPUT. The page sits beside a
# folder docs/ that holds the pictures the source shows beside itself.
execute_process(COMMAND ${CMARK_GFM} --extension table --to html ${SOURCE}
                OUTPUT_VARIABLE body COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "<img src=\"" "<img src=\"docs/" body "${body}")
file(READ ${TEMPLATE} page)
string(REPLACE "@BODY@" "${body}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
