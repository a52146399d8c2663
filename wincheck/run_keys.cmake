# run_keys(RESULT_PREFIX COMMAND...): runs varnel-keyrun (natively or through the
# Wine wrapper), leaving <prefix>_status, <prefix>_out and <prefix>_failure (its
# own error lines; Wine's notices on stderr are left out).
function(run_keys prefix)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err TIMEOUT 600)
    string(REPLACE "\r" "" out "${out}")
    string(REPLACE "\r" "" err "${err}")
    string(REGEX MATCHALL "varnel-keyrun: [^\n]*" failure "${err}")
    set(${prefix}_status "${status}" PARENT_SCOPE)
    set(${prefix}_out "${out}" PARENT_SCOPE)
    set(${prefix}_err "${err}" PARENT_SCOPE)
    set(${prefix}_failure "${failure}" PARENT_SCOPE)
endfunction()
