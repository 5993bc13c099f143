-- Business notices for the stand-in's push hook: every "*.json" file that
-- appears in the folder named by standin_push_folder ({"to": user name,
-- "content": the notice's JSON text}) is sent as a publish-subscribe event
-- from "pubsub.<host>" to that user's connected resources, in the wire form
-- the client's codec reads (event / items / item / content), and removed.
local st = require "util.stanza";
local lfs = require "lfs";
local json = require "util.json";

local folder = module:get_option_string("standin_push_folder");

local function deliver(entry)
	if type(entry) ~= "table" or type(entry.to) ~= "string" or type(entry.content) ~= "string" then
		return;
	end
	local notice = json.decode(entry.content);
	local seq = type(notice) == "table" and tostring(notice.seq or "") or "";
	module:send(st.message({ from = "pubsub." .. module.host, to = entry.to .. "@" .. module.host, type = "headline" })
		:tag("event", { xmlns = "http://jabber.org/protocol/pubsub#event" })
		:tag("items", { node = "notices" })
		:tag("item", { id = seq })
		:tag("content"):text(entry.content));
end

local function scan()
	if not folder then return; end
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
			os.remove(path);
			deliver(json.decode(text));
		end
	end
	return 0.3;
end

module:add_timer(0.3, scan);
