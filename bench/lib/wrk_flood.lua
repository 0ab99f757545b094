-- wrk script of bench/: a flood of wrong logins under names that come at most once from each wrk
-- thread, so that every one goes through the whole check (no name is tried often enough to be
-- turned away early). Ends by printing one line "BENCH_RESULT {json}" for the harness to read.
local counter = 0

request = function()
  counter = counter + 1
  local body = '{"username":"flood-' .. counter .. '","password":"wrong"}'
  return wrk.format("POST", "/api/login", { ["Content-Type"] = "application/json" }, body)
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'BENCH_RESULT {"requests":%d,"duration_us":%d,"refused":%d,"failed":%d}\n',
    summary.requests, summary.duration, e.status, e.connect + e.read + e.write + e.timeout))
end
