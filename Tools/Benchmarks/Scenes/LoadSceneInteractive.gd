# The Godot side of the scene-load benchmarks: loads the .tscn given with "--scene" through
# ResourceLoader's interactive loader, one poll() per idle frame, instances the packed scene in the
# frame the loader finishes and adds it to the running tree, and prints
# "NODES <count> USEC <microseconds> LONGEST <microseconds>": the nodes of the instanced tree, the
# time from the loader's creation to the tree in the scene, and the longest of those frames' work.
# The tree joins the scene because the engine's load ends with every object awake in the active
# scene; instance() alone leaves the nodes outside any scene. Frames run back to back (no
# low-processor sleep, no target frame rate).
extends SceneTree

var loader = null
var start_usec = 0
var longest_usec = 0

func count_nodes(node):
	var count = 1
	for child in node.get_children():
		count += count_nodes(child)
	return count

func _init():
	OS.low_processor_usage_mode = false
	OS.low_processor_usage_mode_sleep_usec = 0
	Engine.target_fps = 0
	var path = ""
	var args = OS.get_cmdline_args()
	for i in range(args.size()):
		if args[i] == "--scene" and i + 1 < args.size():
			path = args[i + 1]
	start_usec = OS.get_ticks_usec()
	loader = ResourceLoader.load_interactive(path)
	if loader == null:
		print("ERROR no loader for ", path)
		quit(1)

func _idle(_delta):
	if loader == null:
		return false
	var frame_start = OS.get_ticks_usec()
	var status = loader.poll()
	if status == ERR_FILE_EOF:
		var instance = loader.get_resource().instance()
		root.add_child(instance)
		var done = OS.get_ticks_usec()
		longest_usec = max(longest_usec, done - frame_start)
		print("NODES ", count_nodes(instance), " USEC ", done - start_usec, " LONGEST ", longest_usec)
		root.remove_child(instance)
		instance.free()
		loader = null
		quit()
	elif status != OK:
		print("ERROR ", status)
		loader = null
		quit(1)
	else:
		longest_usec = max(longest_usec, OS.get_ticks_usec() - frame_start)
	return false
