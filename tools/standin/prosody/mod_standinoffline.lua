-- A user's offline store goes out in parts, each one written before the next
-- is prepared, as the community's server streams a backlog: prosody's own
-- handler prepares every line before the first leaves, so a client met by
-- thousands of lines waits for all of them before it can read one. The lines,
-- their order and their delay stamps are those prosody's handler sends; the
-- store is emptied once the last has gone, as there, and a session that ends
-- midway leaves only what it was not sent.
local datetime = require "util.datetime";

local store = module:open_store("offline", "archive");
local part_size = module:get_option_number("standin_offline_part", 200);

module:hook("message/offline/broadcast", function(event)
	local origin = event.origin;
	local username, host = origin.username, origin.host;
	-- Lines are read from the store as they are sent, not all before the first.
	local data, total = store:find(username, { total = true });
	if not data then return true; end
	local sent = 0;
	local function send_part()
		if origin.destroyed then
			-- Gone meanwhile: the lines it was sent are dropped, the rest
			-- stays stored for the next login.
			if sent > 0 and total then
				store:delete(username, { truncate = total - sent });
			end
			return;
		end
		for _ = 1, part_size do
			local _, stanza, when = data();
			if not stanza then
				store:delete(username);
				return;
			end
			stanza:tag("delay", { xmlns = "urn:xmpp:delay", from = host, stamp = datetime.datetime(when) }):up();
			origin.send(stanza);
			sent = sent + 1;
		end
		return 0;
	end
	if send_part() then
		module:add_timer(0, send_part);
	end
	return true;
end, 1);
