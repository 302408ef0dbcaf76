# cmake -DPDFTOTEXT=... -DPDF=manual.pdf -DVERSION=x.y.z -P ManualCheck.cmake:
# the typeset manual carries the project's version and every part a new user needs.
execute_process(COMMAND ${PDFTOTEXT} -layout ${PDF} - OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pdftotext cannot read ${PDF}")
endif()
# The phrases avoid "fi", "ff" and "fl": the PDF keeps them as ligatures.
string(REGEX REPLACE "[ \n]+" " " text "${text}")
foreach(part "Version ${VERSION}" "Kestar ${VERSION} manual · page 1 of" "Installing Kestar" "From source"
        "evaluation, step by step" "Root Matching" "Only Root Match Contribution" "Oracle Score" "METEOR parameters"
        "Reading the statistics" "Reading the unigram statistics" "Figures comparable with published BLEU"
        "--preset sacrebleu" "Troubleshooting" "Not Synonym!" "blank page" "will not load")
  string(FIND "${text}" "${part}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual lacks \"${part}\"")
  endif()
endforeach()
