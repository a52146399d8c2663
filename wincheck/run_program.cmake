# run_program(PREFIX COMMAND...): runs a program (natively or through the Wine
# wrapper) and leaves <prefix>_status, <prefix>_out and <prefix>_err, with the
# carriage returns of Windows text output taken out.
function(run_program prefix)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err TIMEOUT 600)
    string(REPLACE "\r" "" out "${out}")
    string(REPLACE "\r" "" err "${err}")
    set(${prefix}_status "${status}" PARENT_SCOPE)
    set(${prefix}_out "${out}" PARENT_SCOPE)
    set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()
