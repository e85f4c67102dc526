// The input system as scripts reach it: keys, mouse buttons, named axes and buttons, the mouse,
// the typed text and the joysticks from the engine's input manager; touches, acceleration and the
// gyroscope, which a desktop does not have, read as absent.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    public enum TouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        public int fingerId;
        public Vector2 position;
        public Vector2 rawPosition;
        public Vector2 deltaPosition;
        public float deltaTime;
        public int tapCount;
        public TouchPhase phase;
        public float type;
        public float pressure;
        public float maximumPossiblePressure;
        public float radius;
        public float radiusVariance;
        public float altitudeAngle;
        public float azimuthAngle;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct AccelerationEvent
    {
        public Vector3 acceleration;
        public float deltaTime;
    }

    public sealed class Input
    {
        public static bool GetKey(int key) { return GetKeyInt(key); }
        public static bool GetKeyDown(int key) { return GetKeyDownInt(key); }
        public static bool GetKeyUp(int key) { return GetKeyUpInt(key); }
        public static bool GetKey(string name) { return GetKeyString(name); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyDownInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyUpInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyDownString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyUpString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButton(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButtonDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButtonUp(int button);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetAxis(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetAxisRaw(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButton(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButtonDown(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButtonUp(string buttonName);

        public static extern bool anyKey { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool anyKeyDown { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector3 mousePosition
        {
            get { Vector3 value; INTERNAL_get_mousePosition(out value); return value; }
        }
        public static Vector2 mouseScrollDelta
        {
            get { Vector2 value; INTERNAL_get_mouseScrollDelta(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_mousePosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_mouseScrollDelta(out Vector2 value);

        public static extern bool mousePresent { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string inputString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string compositionString { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector2 compositionCursorPos
        {
            get { Vector2 value; INTERNAL_get_compositionCursorPos(out value); return value; }
            set { INTERNAL_set_compositionCursorPos(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_compositionCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_compositionCursorPos(ref Vector2 value);

        public static extern int imeCompositionMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool imeIsSelected { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool eatKeyPressOnTextFieldFocus
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool simulateMouseWithTouches
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Touch GetTouch(int index)
        {
            Touch touch;
            INTERNAL_CALL_GetTouch(index, out touch);
            return touch;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetTouch(int index, out Touch touch);
        public static extern bool touchSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool multiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool stylusTouchSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool touchPressureSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int deviceOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector3 acceleration
        {
            get { Vector3 value; INTERNAL_get_acceleration(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_acceleration(out Vector3 value);
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static AccelerationEvent GetAccelerationEvent(int index)
        {
            AccelerationEvent value;
            INTERNAL_CALL_GetAccelerationEvent(index, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetAccelerationEvent(int index, out AccelerationEvent value);

        public static extern bool backButtonLeavesApp
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool compensateSensors
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool isGyroAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Every axis, key and joystick position back to rest, and the mouse motion of the frame dropped.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetInputAxes();
        // Element k names joystick k + 1 ("" where none has that number): the game controllers, then
        // the extra joysticks.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] GetJoystickNames();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsJoystickPreconfigured(string joystickName);

        public static Gyroscope gyro { get { return new Gyroscope(mainGyroIndex_Internal()); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int mainGyroIndex_Internal();
    }
}
