-- Neovim as a real client of quorvel-lsp: opens a file with errors, takes the diagnostics,
-- asks where a called predicate is defined. Run by neovim.sh; exits 0 when all is as expected.
local server, dir = os.getenv('QUORVEL_LSP'), os.getenv('TEST_DIR')
local failures = 0
local function check(ok, what)
  if not ok then
    failures = failures + 1
    io.stderr:write('FAIL ' .. what .. '\n')
  end
end

vim.cmd('edit ' .. dir .. '/main.prl')
local buf = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({ name = 'quorvel', cmd = { server }, root_dir = dir })
check(client ~= nil, 'the server starts')
vim.lsp.buf_attach_client(buf, client)

check(vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 50), 'diagnostics arrive')
local messages = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  messages[#messages + 1] = string.format('%d:%d %s', d.lnum + 1, d.col + 1, d.message)
end
table.sort(messages)
check(messages[1] == '2:1 Error: parentheses are needed', 'the error and its place: ' .. tostring(messages[1]))
check(messages[2] == '3:20 missing/0 is called but defined nowhere', 'the warning: ' .. tostring(messages[2]))

-- main :- helper(X), ... : the cursor on helper, defined in the project's other file
local c = vim.lsp.get_client_by_id(client)
local answer = c.request_sync('textDocument/definition', {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  position = { line = 2, character = 9 },
}, 10000, buf)
local result = answer and answer.result
check(result and #result == 1, 'one definition')
if result and result[1] then
  check(vim.uri_to_fname(result[1].uri) == dir .. '/helpers.prl', 'in the other file: ' .. result[1].uri)
  check(result[1].range.start.line == 1 and result[1].range.start.character == 0, 'at its head')
end

c.stop()
vim.wait(2000, function() return c.is_stopped() end, 50)
if failures == 0 then print('neovim client: all passed') end
os.exit(failures == 0 and 0 or 1)
