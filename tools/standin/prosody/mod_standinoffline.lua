-- A user's offline store goes out in parts, each one written before the next
-- is prepared, as the community's server streams a backlog: prosody's own
-- handler prepares every line before the first leaves, so a client met by
-- thousands of lines waits for all of them before it can read one. The lines,
-- their order and their delay stamps are those prosody's handler sends; the
-- store is emptied once the last has gone, as there.
local datetime = require "util.datetime";

local store = module:open_store("offline", "archive");
local part_size = module:get_option_number("standin_offline_part", 200);

module:hook("message/offline/broadcast", function(event)
	local origin = event.origin;
	local username, host = origin.username, origin.host;
	local data = store:find(username);
	if not data then return true; end
	local lines = {};
	for _, stanza, when in data do
		lines[#lines + 1] = { stanza, when };
	end
	local next_line = 1;
	local function send_part()
		-- Gone meanwhile: what is left stays stored for the next login.
		if origin.destroyed then return; end
		local last = math.min(next_line + part_size - 1, #lines);
		for i = next_line, last do
			local stanza, when = lines[i][1], lines[i][2];
			stanza:tag("delay", { xmlns = "urn:xmpp:delay", from = host, stamp = datetime.datetime(when) }):up();
			origin.send(stanza);
		end
		next_line = last + 1;
		if next_line <= #lines then
			return 0;
		end
		store:delete(username);
	end
	if send_part() then
		module:add_timer(0, send_part);
	end
	return true;
end, 1);
