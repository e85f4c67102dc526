# The Godot side of the player's frame benchmarks: a SceneTree that counts idle frames and quits
# after the number given with "--frames", printing "FRAMES <count> USEC <microseconds>" for the
# frames between its start and the last. The headless server sleeps between frames unless asked
# not to, so the low-processor sleep is turned off and no frame rate is targeted.
extends SceneTree

var frames = 0
var target = 10000
var start_usec = 0

func _init():
	OS.low_processor_usage_mode = false
	OS.low_processor_usage_mode_sleep_usec = 0
	Engine.target_fps = 0
	var args = OS.get_cmdline_args()
	for i in range(args.size()):
		if args[i] == "--frames" and i + 1 < args.size():
			target = int(args[i + 1])
	start_usec = OS.get_ticks_usec()

func _idle(_delta):
	frames += 1
	if frames == target:
		print("FRAMES ", frames, " USEC ", OS.get_ticks_usec() - start_usec)
		quit()
	return false
