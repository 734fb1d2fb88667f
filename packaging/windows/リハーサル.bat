@echo off
rem Plexaro のリハーサル: コンソールの代わりにシミュレーターを起動します。
setlocal
set "DRIVE=%USERPROFILE%\PlexaroRehearsal"
if not exist "%DRIVE%" mkdir "%DRIVE%"
echo.
echo Plexaro リハーサル用シミュレーター
echo.
echo plexaro.exe に次の値を入力してください:
echo   IPアドレス            : 127.0.0.1
echo   ポート                : 30000
echo   importexport フォルダー: %DRIVE%\importexport
echo   ユーザー名 / パスワード: administrator / admin
echo.
echo サンプルのExcel: %~dp0rehearsal
echo このウィンドウを閉じると、シミュレーターは終了します。
echo.
"%~dp0plexaro-console-sim.exe" --port 30000 --library "%~dp0rehearsal\sample-library.txt" --drive "%DRIVE%" --time-scale 1
echo.
echo シミュレーターが終了しました。
pause
