# The Godot side of the scripted-frame benchmark: a SceneTree that adds "--objects" Spatial nodes,
# each with a script whose _process adds the frame's delta to its clock and sets its translation to
# (sin t, 0, cos t), lets one frame pass so that every node is in the tree, then times "--frames"
# idle frames and prints "FRAMES <count> USEC <microseconds>" before it quits. The headless
# server's low-processor sleep is turned off and no frame rate is targeted.
extends SceneTree

const SPINNER = """
extends Spatial
var t = 0.0
func _process(delta):
	t += delta
	translation = Vector3(sin(t), 0.0, cos(t))
"""

var frames = -1
var target = 300
var start_usec = 0

func _init():
	OS.low_processor_usage_mode = false
	OS.low_processor_usage_mode_sleep_usec = 0
	Engine.target_fps = 0
	var objects = 0
	var args = OS.get_cmdline_args()
	for i in range(args.size() - 1):
		if args[i] == "--frames":
			target = int(args[i + 1])
		elif args[i] == "--objects":
			objects = int(args[i + 1])
	var script = GDScript.new()
	script.source_code = SPINNER
	script.reload()
	for i in range(objects):
		var node = Spatial.new()
		node.set_script(script)
		root.add_child(node)

func _idle(_delta):
	frames += 1
	if frames == 0:
		start_usec = OS.get_ticks_usec()
	elif frames == target:
		print("FRAMES ", frames, " USEC ", OS.get_ticks_usec() - start_usec)
		quit()
	return false
