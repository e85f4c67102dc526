// Script side of the input binding tests: reads keys, buttons, axes, the mouse, the text and the
// desktop's missing devices the way scripts do, and reports what came back, or which exception was
// caught, as text.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class InputProbe
    {
        static string Outcome(Func<string> action)
        {
            try
            {
                return action();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        // A float as the decimal text of its bits: exact, and free of the runtime's number formatting,
        // which the embedded runtime cannot start.
        static string Text(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString();
        }

        static string Join(params object[] values)
        {
            string[] texts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                texts[i] = values[i] is float ? Text((float)values[i])
                         : values[i] is double ? Text((float)(double)values[i]) : values[i].ToString();
            return string.Join(",", texts);
        }

        public static string KeyByCode(int key)
        {
            return Outcome(() => Join(Input.GetKey(key), Input.GetKeyDown(key), Input.GetKeyUp(key)));
        }

        public static string KeyByName(string name)
        {
            return Outcome(() => Join(Input.GetKey(name), Input.GetKeyDown(name), Input.GetKeyUp(name)));
        }

        public static string MouseButton(int button)
        {
            return Outcome(() => Join(Input.GetMouseButton(button), Input.GetMouseButtonDown(button),
                                      Input.GetMouseButtonUp(button)));
        }

        public static string Axis(string name)
        {
            return Outcome(() => Join(Input.GetAxis(name), Input.GetAxisRaw(name), Input.GetButton(name),
                                      Input.GetButtonDown(name), Input.GetButtonUp(name)));
        }

        public static string Pointer()
        {
            Vector3 position = Input.mousePosition;
            Vector2 scroll = Input.mouseScrollDelta;
            return Join(Input.anyKey, Input.anyKeyDown, position.x, position.y, position.z, scroll.x, scroll.y,
                        Input.mousePresent);
        }

        public static string Text()
        {
            return Input.inputString + "|" + Input.compositionString;
        }

        // Sets the text-input settings and reads them back.
        public static string TextSettings(float x, float y, int mode, bool eat, bool simulate)
        {
            Input.compositionCursorPos = new Vector2(x, y);
            Input.imeCompositionMode = mode;
            Input.eatKeyPressOnTextFieldFocus = eat;
            Input.simulateMouseWithTouches = simulate;
            Vector2 back = Input.compositionCursorPos;
            return Join(back.x, back.y, Input.imeCompositionMode, Input.imeIsSelected, Input.eatKeyPressOnTextFieldFocus,
                        Input.simulateMouseWithTouches);
        }

        public static string GetTouch(int index)
        {
            return Outcome(() => { Input.GetTouch(index); return "returned"; });
        }

        public static string GetAccelerationEvent(int index)
        {
            return Outcome(() => { Input.GetAccelerationEvent(index); return "returned"; });
        }

        // Every value of the devices a desktop lacks, after trying to switch them on.
        public static string MissingDevices()
        {
            Input.multiTouchEnabled = true;
            Input.backButtonLeavesApp = true;
            Input.compensateSensors = true;
            Gyroscope gyro = Input.gyro;
            gyro.enabled = true;
            gyro.updateInterval = 0.5f;
            Compass.enabled = true;
            LocationService.Start(1.0f, 2.0f);
            Vector3 acceleration = Input.acceleration;
            Vector3 rate = gyro.rotationRate;
            Vector3 unbiased = gyro.rotationRateUnbiased;
            Vector3 gravity = gyro.gravity;
            Vector3 user = gyro.userAcceleration;
            Quaternion attitude = gyro.attitude;
            Vector3 raw = Compass.rawVector;
            string text = Join(Input.touchCount, Input.touchSupported, Input.multiTouchEnabled,
                               Input.stylusTouchSupported, Input.touchPressureSupported, Input.deviceOrientation,
                               acceleration.x, acceleration.y, acceleration.z, Input.accelerationEventCount,
                               Input.backButtonLeavesApp, Input.compensateSensors, Input.isGyroAvailable);
            text += "|" + Join(rate.x, rate.y, rate.z, unbiased.x, unbiased.y, unbiased.z, gravity.x, gravity.y,
                               gravity.z, user.x, user.y, user.z, attitude.x, attitude.y, attitude.z, attitude.w,
                               gyro.enabled, gyro.updateInterval);
            text += "|" + Join(Compass.magneticHeading, Compass.trueHeading, Compass.headingAccuracy, raw.x, raw.y,
                               raw.z, Compass.timestamp, Compass.enabled);
            text += "|" + Join(LocationService.isEnabledByUser, LocationService.status);
            LocationService.Stop();
            return text;
        }

        public static string LastLocation()
        {
            LocationInfo info = LocationService.lastData;
            return Join(info.timestamp, info.latitude, info.longitude, info.altitude, info.horizontalAccuracy,
                        info.verticalAccuracy);
        }

        public static string ResetAxes()
        {
            Input.ResetInputAxes();
            return Join(Input.anyKey);
        }

        // The count, then the names between bars.
        public static string JoystickNames()
        {
            string[] names = Input.GetJoystickNames();
            return names.Length + ":" + string.Join("|", names);
        }

        public static string Preconfigured(string name)
        {
            return Join(Input.IsJoystickPreconfigured(name));
        }

        public static string SetCustomCursor(Texture2D texture, float x, float y, int mode)
        {
            MoxelEngine.Cursor.SetCursor(texture, new Vector2(x, y), (CursorMode)mode);
            return "set";
        }

        public static string Cursor(bool visible, int lockState)
        {
            MoxelEngine.Cursor.visible = visible;
            MoxelEngine.Cursor.lockState = lockState;
            return Join(MoxelEngine.Cursor.visible, MoxelEngine.Cursor.lockState);
        }
    }
}
