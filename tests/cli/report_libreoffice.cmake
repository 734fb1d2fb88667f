# LibreOffice opens a workbook of plexaro-tool report and saves every sheet as CSV: it must do
# so without an error, and each sheet's CSV must hold its header row and as many rows as the
# tool said. Where LibreOffice is not installed the test says so and CTest counts it skipped.
#   -DTOOL=plexaro-tool -DRECORDS=... -DMATCHES=... -DWORK=folder
find_program(SOFFICE NAMES soffice libreoffice)
if(NOT SOFFICE)
  message("SKIPPED: LibreOffice (soffice) is not installed; it is no build dependency")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(book ${WORK}/rig.xlsx)
execute_process(COMMAND ${TOOL} report --records ${RECORDS} --matches ${MATCHES} --out ${book}
                OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "plexaro-tool report: exit status ${status}")
endif()
# A profile of its own, so that parallel runs and a user's LibreOffice never meet. The filter
# options: comma, double quote, UTF-8, from line 1, ..., and -1 for one file per sheet.
execute_process(
  COMMAND ${SOFFICE} --headless --norestore -env:UserInstallation=file://${WORK}/profile
          --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
          --outdir ${WORK}/csv ${book}
  OUTPUT_VARIABLE converted ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0 OR errors MATCHES "[Ee]rror")
  message(FATAL_ERROR "LibreOffice: status ${status}\n${converted}\n${errors}")
endif()
set(headers_パッチ "Fixture ID,機材名,Excelのタイプ,Excelのch数,MA2 No,MA2 LongName,MA2 Mode,MA2 DMXFootprint,ユニバース,アドレス,開始,終了,設置場所,所見")
set(headers_ユニバース "ユニバース,機材数,使用ch,空きch,最大連続空きch,重複ch,Fixture ID")
set(headers_所見 "重要度,種類,機材,アドレス,詳細")
set(headers_グループ "番号,グループ名,台数,選択")
string(JSON sheets LENGTH "${printed}" sheets)
math(EXPR last "${sheets} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${printed}" sheets ${i} name)
  string(JSON rows GET "${printed}" sheets ${i} rows)
  set(csv ${WORK}/csv/rig-${name}.csv)
  if(NOT EXISTS ${csv})
    message(FATAL_ERROR "LibreOffice wrote no ${csv}:\n${converted}")
  endif()
  file(STRINGS ${csv} lines ENCODING UTF-8)
  list(LENGTH lines count)
  math(EXPR expected "${rows} + 1")
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${name}: ${count} lines, expected ${expected}")
  endif()
  list(GET lines 0 header)
  if(NOT header STREQUAL "${headers_${name}}")
    message(FATAL_ERROR "${name}: header ${header}")
  endif()
endforeach()
list(GET lines 1 first_group)
message("LibreOffice read ${sheets} sheets; first group: ${first_group}")
