-- wrk script of bench/: with BENCH_RANGE_FILE_SIZE and BENCH_RANGE_LENGTH each request asks for
-- a range of that length at a random offset of the file; in every case wrk ends by printing one
-- line "BENCH_RESULT {json}" for the harness to read.
local fileSize = tonumber(os.getenv("BENCH_RANGE_FILE_SIZE") or "")
local rangeLength = tonumber(os.getenv("BENCH_RANGE_LENGTH") or "")

if fileSize and rangeLength then
  math.randomseed(7)
  request = function()
    local headers = {}
    for name, value in pairs(wrk.headers) do headers[name] = value end
    local first = math.random(0, fileSize - rangeLength)
    headers["Range"] = "bytes=" .. first .. "-" .. (first + rangeLength - 1)
    return wrk.format("GET", nil, headers)
  end
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'BENCH_RESULT {"requests":%d,"bytes":%d,"duration_us":%d,"errors":%d,"latency_p50_us":%d,"latency_p99_us":%d}\n',
    summary.requests, summary.bytes, summary.duration, e.connect + e.read + e.write + e.status + e.timeout,
    latency:percentile(50), latency:percentile(99)))
end
