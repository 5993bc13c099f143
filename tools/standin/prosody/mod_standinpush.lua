-- Business notices for the stand-in's push hook: every "*.json" file that
-- appears in the folder named by standin_push_folder ({"to": user name,
-- "content": the notice's JSON text}) is sent as a publish-subscribe event
-- from "pubsub.<host>" to that user's connected resources, in the wire form
-- the client's codec reads (event / items / item / content), and removed.
-- A notice for a user with no available resource waits in the folder until
-- one comes online: headlines to nobody would be dropped.
local st = require "util.stanza";
local lfs = require "lfs";
local json = require "util.json";

local folder = module:get_option_string("standin_push_folder");

local function available(user_jid)
	local user = prosody.bare_sessions[user_jid];
	if not user then return false; end
	for _, session in pairs(user.sessions) do
		if session.presence and (session.priority or 0) >= 0 then
			return true;
		end
	end
	return false;
end

-- true when the entry is done with (sent or unusable), false to keep it.
local function deliver(entry)
	if type(entry) ~= "table" or type(entry.to) ~= "string" or type(entry.content) ~= "string" then
		return true;
	end
	local to = entry.to .. "@" .. module.host;
	if not available(to) then
		return false;
	end
	local notice = json.decode(entry.content);
	local seq = type(notice) == "table" and tostring(notice.seq or "") or "";
	module:send(st.message({ from = "pubsub." .. module.host, to = to, type = "headline" })
		:tag("event", { xmlns = "http://jabber.org/protocol/pubsub#event" })
		:tag("items", { node = "notices" })
		:tag("item", { id = seq })
		:tag("content"):text(entry.content));
	return true;
end

local function scan()
	-- The folder may not be there yet; an error here would end the timer.
	if not folder or lfs.attributes(folder, "mode") ~= "directory" then
		return 0.3;
	end
	local names = {};
	for name in lfs.dir(folder) do
		if name:match("^push%-[%w%-]+%.json$") then
			names[#names + 1] = name;
		end
	end
	table.sort(names);
	for _, name in ipairs(names) do
		local path = folder .. "/" .. name;
		local file = io.open(path, "r");
		if file then
			local text = file:read("*a");
			file:close();
			local ok, entry = pcall(json.decode, text);
			if deliver(ok and entry or nil) then
				os.remove(path);
			end
		end
	end
	return 0.3;
end

module:add_timer(0.3, scan);
