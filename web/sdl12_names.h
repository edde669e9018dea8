// Forced into every file of the web build (-include): the SDL 1.2 calls the
// game makes get names of their own, served by web/sdl12.cpp, so they never
// meet SDL 2's functions of the same names in the linked program.
#pragma once

#define SDL_Init Web12_Init
#define SDL_Quit Web12_Quit
#define SDL_GetError Web12_GetError
#define SDL_SetError Web12_SetError
#define SDL_GetTicks Web12_GetTicks
#define SDL_Delay Web12_Delay
#define SDL_GetModState Web12_GetModState
#define SDL_GetMouseState Web12_GetMouseState
#define SDL_PollEvent Web12_PollEvent
#define SDL_EnableUNICODE Web12_EnableUNICODE
#define SDL_WM_SetCaption Web12_WM_SetCaption
#define SDL_WM_SetIcon Web12_WM_SetIcon
#define SDL_SetVideoMode Web12_SetVideoMode
#define SDL_GetVideoSurface Web12_GetVideoSurface
#define SDL_Flip Web12_Flip
#define SDL_SetColors Web12_SetColors
#define SDL_MapRGB Web12_MapRGB
#define SDL_FillRect Web12_FillRect
#define SDL_UpperBlit Web12_UpperBlit
#define SDL_LockSurface Web12_LockSurface
#define SDL_UnlockSurface Web12_UnlockSurface
#define SDL_CreateRGBSurface Web12_CreateRGBSurface
#define SDL_FreeSurface Web12_FreeSurface
#define SDL_ConvertSurface Web12_ConvertSurface
#define SDL_SetColorKey Web12_SetColorKey
#define SDL_SetAlpha Web12_SetAlpha
#define SDL_LoadBMP_RW Web12_LoadBMP_RW
#define SDL_SaveBMP_RW Web12_SaveBMP_RW
#define SDL_RWFromFile Web12_RWFromFile
#define SDL_RWFromMem Web12_RWFromMem
#define SDL_FreeRW Web12_FreeRW
#define TTF_Init Web12_TTF_Init
#define TTF_WasInit Web12_TTF_WasInit
#define TTF_Quit Web12_TTF_Quit
#define TTF_OpenFont Web12_TTF_OpenFont
#define TTF_CloseFont Web12_TTF_CloseFont
#define TTF_FontDescent Web12_TTF_FontDescent
#define TTF_RenderText_Solid Web12_TTF_RenderText_Solid
